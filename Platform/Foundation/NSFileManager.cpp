#include "Foundation/NSFileManager.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "Foundation/NSBundle.h"
#include "ObjC/SharedInstance.h"
#include "Sim/Machine.h"
#include "Sim/ProtectedFiles.h"

namespace fs = std::filesystem;

namespace mac {

MAC_OBJECT_IMPL(NSFileManager, NSObject)

namespace {
std::string host(const std::string& macPath) { return sim::Machine::shared().hostPath(macPath); }

// Where each standard folder lives below a domain's base ("~", "", "/Network", "/System"); the
// personal folders exist in the user's domain only.
std::optional<std::string> relativeFolder(NSSearchPathDirectory directory, std::uint64_t domain) {
    bool personal = directory == NSDocumentDirectory || directory == NSDesktopDirectory || directory == NSDownloadsDirectory;
    if (personal && domain != NSUserDomainMask) return std::nullopt;
    switch (directory) {
        case NSApplicationDirectory: return "/Applications";
        case NSLibraryDirectory: return "/Library";
        case NSCachesDirectory: return "/Library/Caches";
        case NSApplicationSupportDirectory: return "/Library/Application Support";
        case NSDocumentDirectory: return "/Documents";
        case NSDesktopDirectory: return "/Desktop";
        case NSDownloadsDirectory: return "/Downloads";
        case NSApplicationScriptsDirectory: {
            auto identifier = NSBundle::main()->bundleIdentifier();
            if (domain != NSUserDomainMask || !identifier || identifier->empty()) return std::nullopt;
            return "/Library/Application Scripts/" + *identifier;
        }
    }
    return std::nullopt;
}
}  // namespace

std::string NSHomeDirectory() { return sim::Machine::shared().homeDirectory(); }

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, std::uint64_t domainMask,
                                                            bool expandTilde) {
    struct Domain {
        std::uint64_t mask;
        std::string base;
    };
    const Domain domains[] = {{NSUserDomainMask, expandTilde ? NSHomeDirectory() : "~"},
                              {NSLocalDomainMask, ""},
                              {NSNetworkDomainMask, "/Network"},
                              {NSSystemDomainMask, "/System"}};
    std::vector<std::string> paths;
    for (const auto& d : domains) {
        if (!(domainMask & d.mask)) continue;
        if (auto folder = relativeFolder(directory, d.mask)) paths.push_back(d.base + *folder);
    }
    return paths;
}

std::shared_ptr<NSFileManager> NSFileManager::defaultManager() {
    static const SharedInstance<NSFileManager> instance([] { return alloc<NSFileManager>(); });
    return instance.get();
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
    std::error_code ec;
    auto status = fs::status(host(path), ec);
    bool exists = !ec && fs::exists(status);
    if (isDirectory) *isDirectory = exists && fs::is_directory(status);
    return exists;
}

bool NSFileManager::isReadableFileAtPath(const std::string& path) const {
    return fileExistsAtPath(path) && sim::MayReadPath(path) && ::access(host(path).c_str(), R_OK) == 0;
}

std::vector<URL> NSFileManager::URLsForDirectory(NSSearchPathDirectory directory, std::uint64_t domainMask) const {
    std::vector<URL> urls;
    for (const auto& path : NSSearchPathForDirectoriesInDomains(directory, domainMask, true)) urls.push_back(URL::fileURL(path, true));
    return urls;
}

std::optional<URL> NSFileManager::URLForDirectory(NSSearchPathDirectory directory, NSSearchPathDomainMask domain, bool create,
                                                  std::shared_ptr<NSError>* error) const {
    auto paths = NSSearchPathForDirectoriesInDomains(directory, domain, true);
    if (paths.size() != 1) {
        if (error) *error = NSError::make(NSCocoaErrorDomain, NSFileNoSuchFileError);
        return std::nullopt;
    }
    if (create && !createDirectoryAtPath(paths.front(), true)) {
        if (error)
            *error = NSError::make(NSCocoaErrorDomain, NSFileWriteUnknownError,
                                   Dictionary{{NSLocalizedDescriptionKey, "The folder \u201C" + fs::path(paths.front()).filename().string() +
                                                                              "\u201D couldn\u2019t be made."}});
        return std::nullopt;
    }
    return URL::fileURL(paths.front(), true);
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories) const {
    if (path.empty()) return false;
    std::string target = host(path);
    std::error_code ec;
    if (withIntermediateDirectories) {
        fs::create_directories(target, ec);
        return !ec && fs::is_directory(target, ec);
    }
    return fs::create_directory(target, ec) && !ec;
}

bool NSFileManager::removeItemAtPath(const std::string& path) const {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::remove_all(host(path), ec) > 0 && !ec;
}

namespace {
bool failed(std::shared_ptr<NSError>* error, std::int64_t code, const std::string& description) {
    if (error) *error = NSError::make(NSCocoaErrorDomain, code, Dictionary{{NSLocalizedDescriptionKey, description}});
    return false;
}

std::string quotedName(const std::string& path) { return "\u201C" + fs::path(path).filename().string() + "\u201D"; }
}  // namespace

bool NSFileManager::copyItemAtPath(const std::string& source, const std::string& destination, std::shared_ptr<NSError>* error) const {
    std::error_code ec;
    if (!fs::exists(host(source), ec))
        return failed(error, NSFileReadNoSuchFileError, "The file " + quotedName(source) + " couldn\u2019t be opened because there is no such file.");
    if (!sim::MayReadPath(source))
        return failed(error, NSFileReadNoPermissionError,
                      "The file " + quotedName(source) + " couldn\u2019t be opened because you don\u2019t have permission to view it.");
    if (fs::exists(host(destination), ec) || fs::is_symlink(host(destination), ec))
        return failed(error, NSFileWriteFileExistsError,
                      quotedName(source) + " couldn\u2019t be copied because an item with the same name already exists.");
    fs::copy(host(source), host(destination), fs::copy_options::recursive, ec);
    if (ec) return failed(error, NSFileWriteUnknownError, quotedName(source) + " couldn\u2019t be copied: " + ec.message() + ".");
    return true;
}

bool NSFileManager::replaceItemAtPath(const std::string& original, const std::string& newItem, std::shared_ptr<NSError>* error) const {
    std::error_code ec;
    if (!fs::exists(host(newItem), ec))
        return failed(error, NSFileReadNoSuchFileError, "The file " + quotedName(newItem) + " couldn\u2019t be opened because there is no such file.");
    fs::rename(host(newItem), host(original), ec);
    if (ec) return failed(error, NSFileWriteUnknownError, quotedName(original) + " couldn\u2019t be replaced: " + ec.message() + ".");
    return true;
}

std::optional<std::vector<std::string>> NSFileManager::contentsOfDirectoryAtPath(const std::string& path) const {
    if (!sim::MayReadPath(path)) return std::nullopt;
    std::error_code ec;
    fs::directory_iterator it(host(path), ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (fs::directory_iterator end; it != end && !ec; it.increment(ec)) names.push_back(it->path().filename().string());
    if (ec) return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace mac
