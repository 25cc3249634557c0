#pragma once

#include <cstdint>

namespace mac::sim {

// Besides the device-independent modifier bits (Shift 0x20000, Control 0x40000, Option 0x80000,
// Command 0x100000, ...), a real keyboard reports which physical key is down in the low bits, and
// marks its events as not coalesced. Left Option alone reads 0x80120.
enum DeviceFlags : std::uint64_t {
    kDeviceLeftControl = 0x1,
    kDeviceLeftShift = 0x2,
    kDeviceRightShift = 0x4,
    kDeviceLeftCommand = 0x8,
    kDeviceRightCommand = 0x10,
    kDeviceLeftOption = 0x20,
    kDeviceRightOption = 0x40,
    kDeviceRightControl = 0x2000,
    kNonCoalesced = 0x100,
};

// The keys held, as the keyboard reports them: every held Shift, Control, Option or Command without
// a device bit of either side gets its left key's bit. Bits that are already there stay, so a test
// can press a right-hand key by giving its bit.
std::uint64_t WithDeviceFlags(std::uint64_t modifierFlags);
// An event's flags: the keys held, and the non-coalesced mark every event of the keyboard carries.
std::uint64_t EventFlags(std::uint64_t modifierFlags);

}  // namespace mac::sim
