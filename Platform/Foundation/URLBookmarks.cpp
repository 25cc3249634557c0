#include "Foundation/URLBookmarks.h"

#include <sys/stat.h>

#include <deque>
#include <filesystem>

#include "Foundation/PropertyList.h"
#include "Sim/Machine.h"
#include "Sim/SecurityScope.h"

namespace mac {

namespace {
namespace fs = std::filesystem;

// "book", then a binary property list of what the bookmark records.
constexpr char kMagic[4] = {'b', 'o', 'o', 'k'};
// How far a search for a moved item looks: entries visited.
constexpr int kSearchLimit = 20000;

// An item's identity: its device, its file number and its kind. The kind keeps a file that was
// given a removed folder's file number from passing for that folder. A bookmark that records no
// kind matches an item of any kind.
struct Identity {
    std::uint64_t device = 0, file = 0, kind = 0;
    bool matches(const Identity& item) const { return device == item.device && file == item.file && (kind == 0 || kind == item.kind); }
};

std::optional<Identity> identityOf(const std::string& hostPath) {
    struct stat info;
    if (lstat(hostPath.c_str(), &info) != 0) return std::nullopt;
    return Identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_mode & S_IFMT)};
}

void fail(std::shared_ptr<NSError>* error, std::int64_t code, const std::string& text) {
    if (error) *error = NSError::make(NSCocoaErrorDomain, code, Dictionary{{NSLocalizedDescriptionKey, text}});
}

// The item with that identity on the machine's disk, searched breadth-first from the machine's
// "/" (its root folder) without leaving its device or following links; absent when it is not found
// in time.
std::optional<std::string> findByIdentity(const Identity& identity) {
    auto& machine = sim::Machine::shared();
    std::string top = machine.root().empty() ? "/" : machine.root();
    std::deque<fs::path> folders{top};
    int visited = 0;
    while (!folders.empty() && visited < kSearchLimit) {
        fs::path folder = std::move(folders.front());
        folders.pop_front();
        std::error_code ec;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end; it.increment(ec)) {
            if (++visited > kSearchLimit) break;
            auto found = identityOf(it->path().string());
            if (!found || found->device != identity.device) continue;
            if (identity.matches(*found)) return machine.macPath(it->path().string());
            std::error_code statusError;
            if (it->is_directory(statusError) && !it->is_symlink(statusError)) folders.push_back(it->path());
        }
    }
    return std::nullopt;
}

struct Recorded {
    std::string path;
    Identity identity;
    bool securityScope = false;
};

std::optional<Recorded> read(const Data& data) {
    if (data.size() <= sizeof kMagic || !std::equal(kMagic, kMagic + sizeof kMagic, data.begin())) return std::nullopt;
    auto plist = PropertyList::parse(Data(data.begin() + sizeof kMagic, data.end()));
    const Dictionary* fields = plist ? plist->dictionary() : nullptr;
    if (!fields) return std::nullopt;
    const std::string* path = (*fields)["path"].string();
    auto device = (*fields)["device"].exactly<std::uint64_t>();
    auto file = (*fields)["file"].exactly<std::uint64_t>();
    if (!path || path->empty() || path->front() != '/' || !device || !file) return std::nullopt;
    auto kind = (*fields)["kind"].exactly<std::uint64_t>();
    return Recorded{*path, {*device, *file, kind.value_or(0)}, (*fields)["securityScope"].boolValue()};
}
}  // namespace

std::optional<Data> bookmarkData(const URL& url, std::uint64_t options, const std::vector<std::string>&, const std::optional<URL>&,
                                 std::shared_ptr<NSError>* error) {
    if (!url.isFileURL()) {
        fail(error, NSFileReadUnsupportedSchemeError, "The file couldn\u2019t be opened because the specified URL type isn\u2019t supported.");
        return std::nullopt;
    }
    std::string path = sim::Machine::normalPath(url.path());
    auto identity = identityOf(sim::Machine::shared().hostPath(path));
    if (!identity) {
        fail(error, NSFileReadNoSuchFileError, "The file \u201c" + url.lastPathComponent() + "\u201d couldn\u2019t be opened because there is no such file.");
        return std::nullopt;
    }
    Dictionary fields{{"path", path},
                      {"device", identity->device},
                      {"file", identity->file},
                      {"kind", identity->kind},
                      {"securityScope", (options & NSURLBookmarkCreationWithSecurityScope) != 0}};
    auto plist = PropertyList::serialize(fields, PropertyList::Format::binary);
    if (!plist) {
        fail(error, NSFileWriteUnknownError, "The bookmark couldn\u2019t be made.");
        return std::nullopt;
    }
    Data data(kMagic, kMagic + sizeof kMagic);
    data.insert(data.end(), plist->begin(), plist->end());
    return data;
}

std::optional<URL> URLByResolvingBookmarkData(const Data& data, std::uint64_t options, const std::optional<URL>&, bool* isStale,
                                              std::shared_ptr<NSError>* error) {
    if (isStale) *isStale = false;
    auto recorded = read(data);
    if (!recorded) {
        fail(error, NSFileReadCorruptFileError, "The file couldn\u2019t be opened because it isn\u2019t in the correct format.");
        return std::nullopt;
    }
    auto& machine = sim::Machine::shared();
    std::string path = recorded->path;
    auto atPath = identityOf(machine.hostPath(path));
    bool stale = !atPath || !recorded->identity.matches(*atPath);
    if (stale) {
        // Moved: found by its identity. Else replaced by another item at its path, or gone.
        if (auto moved = findByIdentity(recorded->identity))
            path = *moved;
        else if (!atPath) {
            fail(error, NSFileNoSuchFileError, "The file doesn\u2019t exist.");
            return std::nullopt;
        }
    }
    if (isStale) *isStale = stale;
    if (recorded->securityScope && (options & NSURLBookmarkResolutionWithSecurityScope)) sim::SecurityScope::shared().grant(path);
    return URL::fileURLWithPath(path);
}

bool startAccessingSecurityScopedResource(const URL& url) {
    return url.isFileURL() && sim::SecurityScope::shared().startAccessing(url.path());
}

void stopAccessingSecurityScopedResource(const URL& url) {
    if (url.isFileURL()) sim::SecurityScope::shared().stopAccessing(url.path());
}

}  // namespace mac
