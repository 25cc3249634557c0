#include "KZKit/KZFileSystem.h"

#include <algorithm>

#include "CoreServices/UTCoreTypes.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/ProcessInfo.h"
#include "Foundation/URLResourceValues.h"
#include "Foundation/UnicodeText.h"

namespace kz {

namespace {

bool atLeastMacOS11() { return mac::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({11, 0, 0}); }

// The file's extension, lower-cased, when an existing item that is no folder is at the path.
std::optional<std::string> fileExtension(const std::string& path) {
    bool folder = false;
    if (!mac::NSFileManager::defaultManager()->fileExistsAtPath(path, &folder) || folder) return std::nullopt;
    std::string extension = mac::LowercaseString(mac::pathExtension(path));
    if (extension.empty()) return std::nullopt;
    return extension;
}

mac::URL nearestExistingFolder(const mac::URL& url) {
    auto files = mac::NSFileManager::defaultManager();
    mac::URL at = url.standardized();
    while (!files->fileExistsAtPath(at.path())) {
        mac::URL up = at.deletingLastPathComponent();
        if (up.path() == at.path()) break;
        at = up;
    }
    bool folder = false;
    if (files->fileExistsAtPath(at.path(), &folder) && folder) return at;
    return at.deletingLastPathComponent();
}

// The empty text and "." name the root here, not the working folder.
std::vector<mac::URL> fileURLs(const std::vector<std::string>& paths) {
    std::vector<mac::URL> urls;
    for (const auto& path : paths) urls.push_back(mac::URL::fileURL(path.empty() || path == "." ? "/" : path));
    return urls;
}

}  // namespace

bool IsDirectory(const mac::URL& url) { return IsDirectory(url.path()); }

bool IsDirectory(const std::string& path) {
    bool folder = false;
    return mac::NSFileManager::defaultManager()->fileExistsAtPath(path, &folder) && folder;
}

bool IsDirectoryNotPackage(const mac::URL& url) {
    if (!IsDirectory(url)) return false;
    auto values = mac::resourceValuesForKeys(url, {mac::NSURLIsPackageKey});
    return !values || values->isPackage != true;
}

bool IsDirectoryNotPackage(const std::string& path) { return IsDirectoryNotPackage(mac::URL::fileURL(path)); }

bool File(const mac::URL& url, const std::string& typeIdentifier) { return File(url.path(), typeIdentifier); }

bool File(const std::string& path, const std::string& typeIdentifier) { return File(path, std::vector<std::string>{typeIdentifier}); }

bool File(const std::string& path, const std::vector<std::string>& typeIdentifiers) {
    auto extension = fileExtension(path);
    if (!extension) return false;
    if (atLeastMacOS11()) {
        if (auto type = mac::UTType::typeWithFilenameExtension(*extension, mac::UTType::data())) {
            return std::any_of(typeIdentifiers.begin(), typeIdentifiers.end(), [&](const std::string& identifier) {
                auto known = mac::UTType::make(identifier);
                return known && type->conformsToType(*known);
            });
        }
    }
    auto preferred = mac::UTTypeCreatePreferredIdentifierForTag(mac::kUTTagClassFilenameExtension, *extension, std::nullopt);
    if (!preferred) return false;
    return std::any_of(typeIdentifiers.begin(), typeIdentifiers.end(),
                       [&](const std::string& identifier) { return mac::UTTypeConformsTo(*preferred, identifier); });
}

bool File(const mac::URL& url, const mac::UTType& type) { return File(url.path(), type); }

bool File(const std::string& path, const mac::UTType& type) { return File(path, std::vector<mac::UTType>{type}); }

bool File(const std::string& path, const std::vector<mac::UTType>& types) {
    auto extension = fileExtension(path);
    if (!extension) return false;
    auto type = mac::UTType::typeWithFilenameExtension(*extension, mac::UTType::data());
    if (!type) return false;
    return std::any_of(types.begin(), types.end(), [&](const mac::UTType& other) { return type->conformsToType(other); });
}

mac::URL TopUrl(const std::vector<mac::URL>& urls) {
    mac::URL root = mac::URL::fileURL("/", true);
    if (urls.empty()) return root;
    std::vector<std::vector<std::string>> lists;
    for (const auto& url : urls) lists.push_back(nearestExistingFolder(url).pathComponents());
    // The shortest list is the reference; the earliest of equal ones.
    const auto& reference = *std::min_element(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        bool shared = std::all_of(lists.begin(), lists.end(), [&](const auto& list) { return list[i] == reference[i]; });
        if (!shared) break;
        kept.push_back(reference[i]);
    }
    if (kept.empty()) return root;
    return mac::URL::fileURL(mac::pathWithComponents(kept), true);
}

std::string TopPath(const std::vector<std::string>& paths) { return TopUrl(fileURLs(paths)).path(); }

mac::URL ParentUrl(const std::vector<mac::URL>& urls) {
    std::vector<mac::URL> folders;
    for (const auto& url : urls) folders.push_back(url.deletingLastPathComponent());
    return TopUrl(folders);
}

mac::URL ParentPath(const std::vector<std::string>& paths) { return ParentUrl(fileURLs(paths)); }

}  // namespace kz
