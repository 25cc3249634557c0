#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mac {

// NSString's path operations on UTF-8 Mac paths, with Foundation's results. Runs of slashes count as
// one and a trailing slash is dropped (the root "/" keeps its one); a name that begins with its only
// dot (".tiff") has no extension.

// "/tmp/scratch.tiff" -> "scratch.tiff", "/tmp/" -> "tmp", "/" -> "/".
std::string lastPathComponent(const std::string& path);
// "/tmp/scratch.tiff" -> "tiff", "/tmp/scratch" -> "", ".tiff" -> "".
std::string pathExtension(const std::string& path);
// "/tmp/scratch.tiff" -> "/tmp", "/tmp" -> "/", "scratch.tiff" -> "".
std::string stringByDeletingLastPathComponent(const std::string& path);
// "/tmp/scratch.tiff" -> "/tmp/scratch", "scratch..tiff" -> "scratch.", ".tiff" -> ".tiff".
std::string stringByDeletingPathExtension(const std::string& path);
// "/tmp/scratch/" -> {"/", "tmp", "scratch", "/"}: a leading and a trailing slash are components.
std::vector<std::string> pathComponents(const std::string& path);
// The components joined by slashes: {"/", "tmp", "scratch"} -> "/tmp/scratch".
std::string pathWithComponents(const std::vector<std::string>& components);
// "/tmp" + "scratch.tiff" -> "/tmp/scratch.tiff", "" + "scratch.tiff" -> "scratch.tiff".
std::string stringByAppendingPathComponent(const std::string& path, const std::string& component);
// "/tmp/" + "tiff" -> "/tmp.tiff". Absent, as Foundation refuses them, for an empty path, the root, an
// empty extension and an extension holding a slash.
std::optional<std::string> stringByAppendingPathExtension(const std::string& path, const std::string& extension);
// "~" and "~/..." to the console user's home folder, "~name/..." to that user's; unchanged otherwise.
std::string stringByExpandingTildeInPath(const std::string& path);
// Tilde expanded, symbolic links resolved (through the machine's root), "." and ".." removed, and a
// leading "/private" dropped when what remains exists. A relative path is only tidied: its links
// and ".." stay.
std::string stringByResolvingSymlinksInPath(const std::string& path);

}  // namespace mac
