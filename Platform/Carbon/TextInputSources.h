#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Carbon/MacTypes.h"

namespace mac {

using OptionBits = std::uint32_t;
using UniChar = char16_t;
using UniCharCount = unsigned long;

inline constexpr OSStatus kUCOutputBufferTooSmall = -25340;

enum : std::uint16_t { kUCKeyActionDown = 0, kUCKeyActionUp = 1, kUCKeyActionAutoKey = 2, kUCKeyActionDisplay = 3 };
enum : OptionBits { kUCKeyTranslateNoDeadKeysBit = 0, kUCKeyTranslateNoDeadKeysMask = 1u << kUCKeyTranslateNoDeadKeysBit };

// A layout's key-translation table (the 'uchr' data); opaque to callers, read by UCKeyTranslate.
struct UCKeyboardLayout;

// One input source of the system; the simulated machine decides which keyboard layout is current.
class TISInputSource {
public:
    TISInputSource(std::string inputSourceID, const UCKeyboardLayout* layout) : id_(std::move(inputSourceID)), layout_(layout) {}
    const std::string& inputSourceID() const { return id_; }
    const UCKeyboardLayout* layout() const { return layout_; }

private:
    std::string id_;
    const UCKeyboardLayout* layout_;
};
using TISInputSourceRef = std::shared_ptr<const TISInputSource>;

// The keyboard layout the system would type ASCII with; empty when the machine has none.
TISInputSourceRef TISCopyCurrentASCIICapableKeyboardLayoutInputSource();

// The only property read from a source here: its Unicode key-layout data, empty when it has none.
struct TISPropertyUnicodeKeyLayoutDataKey {};
inline constexpr TISPropertyUnicodeKeyLayoutDataKey kTISPropertyUnicodeKeyLayoutData{};
const UCKeyboardLayout* TISGetInputSourceProperty(const TISInputSourceRef& source, TISPropertyUnicodeKeyLayoutDataKey key);

// The keyboard type of the built-in hardware (an ANSI keyboard).
std::uint8_t LMGetKbdType();

// Translates one virtual key into UTF-16 units through a layout, as Carbon does. The modifier state
// is the Carbon modifier bits shifted right by 8 (shift 0x02, caps lock 0x04, option 0x08, control
// 0x10). A dead key (Option with e, `, i, n or u) on a key-down sets *deadKeyState and yields
// nothing; the next key-down combines with it. With kUCKeyTranslateNoDeadKeysMask, or for the
// display action, the accent itself is the output. Key-ups and unknown keys yield no units.
OSStatus UCKeyTranslate(const UCKeyboardLayout* keyLayoutPtr, std::uint16_t virtualKeyCode, std::uint16_t keyAction,
                        std::uint32_t modifierKeyState, std::uint32_t keyboardType, OptionBits keyTranslateOptions,
                        std::uint32_t* deadKeyState, UniCharCount maxStringLength, UniCharCount* actualStringLength,
                        UniChar unicodeString[]);

}  // namespace mac
