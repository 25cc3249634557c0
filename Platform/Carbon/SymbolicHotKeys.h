#pragma once

#include "Carbon/CarbonEvents.h"
#include "ObjC/Value.h"

namespace mac {

inline constexpr const char* kHISymbolicHotKeyCode = "kHISymbolicHotKeyCode";
inline constexpr const char* kHISymbolicHotKeyModifiers = "kHISymbolicHotKeyModifiers";
inline constexpr const char* kHISymbolicHotKeyEnabled = "kHISymbolicHotKeyEnabled";

// The system's symbolic hot keys (Spotlight, input sources, screenshots, ...): the machine's
// combinations held by the system, enabled or not, one dictionary each with the key code, the
// Carbon modifier bits and the enabled flag. noErr; *hotKeys becomes a list.
OSStatus CopySymbolicHotKeys(Value* hotKeys);

}  // namespace mac
