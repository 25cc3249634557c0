#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "ObjC/NSObject.h"
#include "ObjC/URL.h"

namespace mac {

enum NSSearchPathDirectory : std::uint64_t {
    NSApplicationDirectory = 1,
    NSLibraryDirectory = 5,
    NSDocumentDirectory = 9,
    NSDesktopDirectory = 12,
    NSCachesDirectory = 13,
    NSApplicationSupportDirectory = 14,
    NSDownloadsDirectory = 15,
    NSApplicationScriptsDirectory = 23,  // "~/Library/Application Scripts/<bundle identifier>", user domain only
};

enum NSSearchPathDomainMask : std::uint64_t {
    NSUserDomainMask = 1,
    NSLocalDomainMask = 2,
    NSNetworkDomainMask = 4,
    NSSystemDomainMask = 8,
    NSAllDomainsMask = 0x0ffff,
};

// The standard folders of the given domains, user domain first; the user's ones under "~" unless
// expanded to the machine's home folder. Folders are listed whether or not they exist yet.
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, std::uint64_t domainMask,
                                                            bool expandTilde);
// The home folder of the user at the console.
std::string NSHomeDirectory();

// Files and folders by their Mac paths, through the simulated machine's root. Places kept private from
// a process without Full Disk Access (Sim/ProtectedFiles.h) can be seen to exist but not be read,
// listed or copied.
class NSFileManager : public NSObject {
    MAC_OBJECT(NSFileManager)
public:
    static std::shared_ptr<NSFileManager> defaultManager();

    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
    // Exists and may be read: places kept private from a process without Full Disk Access may not.
    bool isReadableFileAtPath(const std::string& path) const;
    // The same folders as NSSearchPathForDirectoriesInDomains, as expanded directory URLs.
    std::vector<URL> URLsForDirectory(NSSearchPathDirectory directory, std::uint64_t domainMask) const;
    // One standard folder of one domain, made first when `create` is set; absent, with the error, when
    // the domain has no such folder, it cannot be made, or (for the application scripts folder) the
    // main bundle has no identifier.
    std::optional<URL> URLForDirectory(NSSearchPathDirectory directory, NSSearchPathDomainMask domain, bool create,
                                       std::shared_ptr<NSError>* error) const;
    // False when the folder could not be made, or when its parent is missing and
    // `withIntermediateDirectories` is off. An existing folder counts as made only with it on.
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories) const;
    // Removes a file or a whole folder; false when nothing was there or it could not be removed.
    bool removeItemAtPath(const std::string& path) const;
    // Copies a file or a whole folder. Fails when the source is missing (NSFileReadNoSuchFileError)
    // or something is at the destination already (NSFileWriteFileExistsError).
    bool copyItemAtPath(const std::string& source, const std::string& destination, std::shared_ptr<NSError>* error) const;
    // Puts `newItem` in the place of `original` in one step (a rename), whether or not the original
    // exists, so a reader finds either the old item or the new one, never a half-written one.
    bool replaceItemAtPath(const std::string& original, const std::string& newItem, std::shared_ptr<NSError>* error) const;
    // Names of the items in a folder, without "." and ".."; absent when it is not a readable folder.
    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path) const;

private:
    NSFileManager() = default;
};

}  // namespace mac
