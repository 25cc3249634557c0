// Security-scoped bookmark data from the user defaults: resolved on a machine of its own.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "Foundation/URLBookmarks.h"
#include "FuzzTarget.h"
#include "Sim/Machine.h"

namespace {
// A small machine root, so that the search for a moved item stays inside it; gone at exit.
struct BookmarkMachineRoot {
    std::string path = (std::filesystem::temp_directory_path() / "zorvo-fuzz-XXXXXX").string();
    bool made = mkdtemp(path.data()) != nullptr;
    BookmarkMachineRoot() {
        if (!made) return;
        mac::sim::Machine::shared().setRoot(path);
        std::error_code ec;
        std::filesystem::create_directories(path + "/Volumes/Backup/Photos", ec);
    }
    ~BookmarkMachineRoot() {
        std::error_code ec;
        if (made) std::filesystem::remove_all(path, ec);
    }
};
}  // namespace

ZORVO_FUZZ_TARGET(Bookmark) {
    static const BookmarkMachineRoot root;
    if (!root.made) return 0;
    mac::Data bytes(data, data + size);
    bool stale = false;
    std::shared_ptr<mac::NSError> error;
    auto url = mac::URLByResolvingBookmarkData(bytes, mac::NSURLBookmarkResolutionWithSecurityScope | mac::NSURLBookmarkResolutionWithoutUI,
                                               std::nullopt, &stale, &error);
    // Either a file URL or an error, never both and never neither.
    if (url.has_value() == (error != nullptr) || (url && !url->isFileURL())) abort();
    return 0;
}
