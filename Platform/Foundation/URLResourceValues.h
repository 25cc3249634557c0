#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "ObjC/URL.h"

namespace mac {

inline constexpr const char* NSURLIsDirectoryKey = "NSURLIsDirectoryKey";
inline constexpr const char* NSURLIsPackageKey = "NSURLIsPackageKey";

// What a file URL's item says of itself, for the keys asked for (the others stay absent). The item
// itself is described: a symbolic link is not followed.
struct URLResourceValues {
    std::optional<bool> isDirectory;
    // A folder the Finder shows as one item: its extension is a package type's (UTTypeRegistry).
    std::optional<bool> isPackage;
};

// Absent, with the error, for a URL that is not a file URL (NSFileReadUnsupportedSchemeError) or
// names nothing (NSFileReadNoSuchFileError). Paths go through the machine's root.
std::optional<URLResourceValues> resourceValuesForKeys(const URL& url, const std::vector<std::string>& keys,
                                                       std::shared_ptr<NSError>* error = nullptr);

}  // namespace mac
