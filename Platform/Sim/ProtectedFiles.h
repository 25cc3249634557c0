#pragma once

#include <string>

namespace mac::sim {

// The places macOS keeps from programs the user has not given Full Disk Access: other applications'
// private data in every home folder (Safari, Mail, Messages, cookies, the privacy database) and the
// system's privacy database and Time Machine settings. File modes cannot stand for this (tests run
// as root), so the platform's file layer asks here before it opens or lists anything.

// Whether the Mac path, after following links, lies in a protected place.
bool IsProtectedPath(const std::string& macPath);
// False for a protected place while the tool lacks Full Disk Access.
bool MayReadPath(const std::string& macPath);

}  // namespace mac::sim
