#pragma once

#include <cstdint>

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

// Symbolic hot-key modes: with the system's hot keys disabled, their presses reach this process
// while it is frontmost (as a shortcut recorder needs to see them); the table above still lists them.
using OptionBits = std::uint32_t;
inline constexpr OptionBits kHIHotKeyModeAllEnabled = 0;
inline constexpr OptionBits kHIHotKeyModeAllDisabled = 1 << 0;
inline constexpr OptionBits kHIHotKeyModeAllDisabledExceptUniversalAccess = 1 << 1;
// Modes nest: each push gives a token, and popping it undoes that push only.
void* PushSymbolicHotKeyMode(OptionBits options);
void PopSymbolicHotKeyMode(void* token);

}  // namespace mac
