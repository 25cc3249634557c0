#include "Foundation/URLResourceValues.h"

#include <sys/stat.h>

#include <algorithm>

#include "Foundation/NSPathUtilities.h"
#include "Foundation/UTTypeRegistry.h"
#include "Sim/Machine.h"

namespace mac {

std::optional<URLResourceValues> resourceValuesForKeys(const URL& url, const std::vector<std::string>& keys,
                                                       std::shared_ptr<NSError>* error) {
    auto fail = [&](std::int64_t code) -> std::optional<URLResourceValues> {
        if (error) *error = NSError::make(NSCocoaErrorDomain, code, Dictionary{{"NSURL", Value(url)}});
        return std::nullopt;
    };
    if (!url.isFileURL()) return fail(NSFileReadUnsupportedSchemeError);
    std::string path = url.path();
    struct stat info {};
    if (lstat(sim::Machine::shared().hostPath(path).c_str(), &info) != 0) return fail(NSFileReadNoSuchFileError);
    auto wants = [&](const char* key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    bool folder = S_ISDIR(info.st_mode);
    URLResourceValues values;
    if (wants(NSURLIsDirectoryKey)) values.isDirectory = folder;
    if (wants(NSURLIsPackageKey)) values.isPackage = folder && UTTypeRegistry::shared()->isPackageName(lastPathComponent(path));
    return values;
}

}  // namespace mac
