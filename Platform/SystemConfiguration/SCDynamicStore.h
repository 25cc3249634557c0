#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mac {

// The system configuration store. Only the console user is asked of it, so the store handle is
// opaque and may be null (the default session's store).
using SCDynamicStoreRef = const void*;

// The name of the user at the console, with that user's uid and gid when the user database knows
// them (else left unchanged). Absent when nobody is at the console. The login window reports itself
// as a user named "loginwindow", as it does on macOS.
std::optional<std::string> SCDynamicStoreCopyConsoleUser(SCDynamicStoreRef store, std::uint32_t* uid, std::uint32_t* gid);

}  // namespace mac
