#pragma once

#include <string>
#include <vector>

#include "ObjC/URL.h"
#include "UniformTypeIdentifiers/UTType.h"

namespace kz {

// Questions about files and folders of the machine (Mac paths, file URLs).

// Something exists there and is a folder.
bool IsDirectory(const mac::URL& url);
bool IsDirectory(const std::string& path);
// A folder that is not a package; true as well when its package value cannot be read.
bool IsDirectoryNotPackage(const mac::URL& url);
bool IsDirectoryNotPackage(const std::string& path);

// Whether an existing file (not a folder) is of one of the types, judged by its extension
// (lower-cased): from macOS 11 by the extension's uniform type as data, which must conform to one of
// the types the identifiers name; before, or when that finds nothing, by the system's preferred
// identifier for the extension. A file without an extension is of no type.
bool File(const mac::URL& url, const std::string& typeIdentifier);
bool File(const std::string& path, const std::string& typeIdentifier);
bool File(const std::string& path, const std::vector<std::string>& typeIdentifiers);
// The same with uniform types (macOS 11 and later): the extension's type as data must conform.
bool File(const mac::URL& url, const mac::UTType& type);
bool File(const std::string& path, const mac::UTType& type);
bool File(const std::string& path, const std::vector<mac::UTType>& types);

// The deepest folder that holds them all, each first replaced by its nearest existing folder (a
// file by its folder, a missing path by its deepest existing ancestor); "/" for none.
mac::URL TopUrl(const std::vector<mac::URL>& urls);
// The same for paths; the empty text and "." stand for "/".
std::string TopPath(const std::vector<std::string>& paths);
// TopUrl of the folders holding them (each without its last component).
mac::URL ParentUrl(const std::vector<mac::URL>& urls);
mac::URL ParentPath(const std::vector<std::string>& paths);

}  // namespace kz
