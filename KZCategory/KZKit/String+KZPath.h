#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ObjC/URL.h"

namespace kz {

// Paths in texts: quoting for a POSIX shell, splitting a text of paths as a shell would, and the
// platform's path operations under the kit's names.

// One shell word that stands for exactly the text: single-quoted, each "'" written as '\''; the
// empty text gives ''.
std::string shellFilePath(const std::string& text);

// The paths a text names, split into words the way a shell command line is: blanks and line ends
// separate words, a backslash escapes the next character, single and double quotes group characters
// and are removed. Every other character is a plain character of its word, ";", "$", "`", "|", "&",
// "<", ">", "(" and ")" included: nothing is expanded, substituted or run. The splitting is done by
// "/bin/zsh" (without any start-up file of the user), which gets the text as an argument and hands
// the words back separated by NUL characters, so a path holding a line break comes back whole.
// Empty when a quote is left open, the shell fails, or its output is not UTF-8; a shell that cannot
// be started prints "parseFilePaths error: " and the reason.
std::vector<std::string> parseFilePaths(const std::string& text);

std::string pathExtension(const std::string& path);
std::string lastPathComponent(const std::string& path);
std::string deletingPathExtension(const std::string& path);
std::string deletingLastPathComponent(const std::string& path);
std::string resolvingSymlinksInPath(const std::string& path);
std::vector<std::string> pathComponents(const std::string& path);
std::string appendingPathComponent(const std::string& path, const std::string& component);
// Absent where the platform refuses: an empty path, the root, an empty extension or one with a "/".
std::optional<std::string> appendingPathExtension(const std::string& path, const std::string& extension);
// A file link for the path (a relative one from the working folder), ending in "/" when the path
// does or names an existing folder, as the bookmark store's keys do.
mac::URL fileUrl(const std::string& path);
// The text parsed as a link; absent when it is none.
std::optional<mac::URL> url(const std::string& text);

}  // namespace kz
