// The checks a shortcut goes through before anyone registers it.
#include <algorithm>
#include <iterator>

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSMenu.h"
#include "ApplicationServices/AXProcessTrust.h"
#include "Carbon/SymbolicHotKeys.h"
#include "Dispatch/DispatchQueue.h"
#include "Foundation/UnicodeText.h"
#include "KZShortcutManager.h"

namespace kz {

using namespace mac;

namespace {
// F1 to F20.
constexpr std::uint16_t kFunctionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
constexpr std::uint64_t kControlOptionCommand = 0x1C0000;
constexpr std::uint64_t kShortcutModifiers = 0x9E0000;
constexpr std::uint64_t kShiftFlag = 0x20000, kOptionFlag = 0x80000;
constexpr std::uint16_t kSpace = 49;
constexpr double kQuitDelay = 1.0;

struct NamedKey {
    std::uint16_t keyCode;
    char16_t equivalent;
};

// Keys whose key equivalent is not their display text: what a menu item holds for each.
constexpr NamedKey kNamedKeys[] = {
    {36, NSCarriageReturnCharacter}, {48, NSTabCharacter},         {49, u' '},
    {51, NSBackspaceCharacter},      {51, NSDeleteCharacter},      {53, 0x1B},
    {71, NSClearLineFunctionKey},    {76, NSEnterCharacter},       {114, NSHelpFunctionKey},
    {115, NSHomeFunctionKey},        {116, NSPageUpFunctionKey},   {117, NSDeleteFunctionKey},
    {119, NSEndFunctionKey},         {121, NSPageDownFunctionKey}, {123, NSLeftArrowFunctionKey},
    {124, NSRightArrowFunctionKey},  {125, NSDownArrowFunctionKey}, {126, NSUpArrowFunctionKey},
};

// The key equivalents a menu item may hold for the shortcut's key: the characters AppKit gives the
// named keys, else the key's text as a key equivalent (lower case).
std::vector<std::string> keyEquivalentsOf(const KZShortcut& shortcut) {
    std::vector<std::string> found;
    for (const auto& key : kNamedKeys)
        if (key.keyCode == shortcut.keyCode()) found.push_back(StringFromUTF16(std::u16string(1, key.equivalent)));
    auto fKey = std::find(std::begin(kFunctionKeys), std::end(kFunctionKeys), shortcut.keyCode());
    if (fKey != std::end(kFunctionKeys))
        found.push_back(StringFromUTF16(std::u16string(1, static_cast<char16_t>(NSF1FunctionKey + (fKey - std::begin(kFunctionKeys))))));
    if (!found.empty()) return found;
    // A key without an equivalent text would match every item without one.
    if (std::string text = shortcut.keyCodeStringForKeyEquivalent(); !text.empty()) found.push_back(std::move(text));
    return found;
}
}  // namespace

bool KZShortcutManager::valid(const KZShortcut& shortcut) {
    return std::find(std::begin(kFunctionKeys), std::end(kFunctionKeys), shortcut.keyCode()) != std::end(kFunctionKeys) ||
           (shortcut.modifierFlags() & kControlOptionCommand) != 0;
}

bool KZShortcutManager::alreadyTaken(const KZShortcut& shortcut, const std::shared_ptr<NSMenu>& menu) {
    if (!menu) return false;
    // Like is compared with like: the key equivalent characters, lower case by Unicode's rules.
    std::vector<std::string> keys = keyEquivalentsOf(shortcut);
    if (keys.empty()) return false;
    std::uint64_t flags = shortcut.modifierFlags();
    for (const auto& item : menu->itemArray()) {
        if (item->hasSubmenu() && alreadyTaken(shortcut, item->submenu())) return true;
        const std::string& equivalent = item->keyEquivalent();
        auto key = std::find(keys.begin(), keys.end(), LowercaseString(equivalent));
        if (key == keys.end()) continue;
        std::uint64_t mask = item->keyEquivalentModifierMask();
        // An upper-case equivalent holds Shift.
        std::uint64_t modifiers = equivalent == *key ? mask & kShortcutModifiers : (mask & 0x9C0000) | kShiftFlag;
        if (modifiers == flags) return true;
    }
    return false;
}

bool KZShortcutManager::alreadyTakenBySystem(const KZShortcut& shortcut) {
    Value hotKeys;
    if (CopySymbolicHotKeys(&hotKeys) == noErr)
        if (const Array* list = hotKeys.array())
            for (const auto& entry : *list) {
                const Dictionary* hotKey = entry.dictionary();
                if (!hotKey) continue;
                const Value& enabled = (*hotKey)[kHISymbolicHotKeyEnabled];
                if (!enabled.isNumber()) continue;
                const Value& code = (*hotKey)[kHISymbolicHotKeyCode];
                const Value& modifiers = (*hotKey)[kHISymbolicHotKeyModifiers];
                std::int64_t keyCode = code.isNumber() ? code.integerValue() : -1;
                std::uint64_t carbon = modifiers.isNumber() ? static_cast<std::uint64_t>(modifiers.integerValue()) : 0;
                if (enabled.boolValue() && keyCode == shortcut.keyCode() && carbon == shortcut.carbonFlags()) return true;
            }
    return alreadyTaken(shortcut, NSApplication::shared()->mainMenu());
}

bool KZShortcutManager::optionModifierInvalidInCurrentSystem() { return inFallbackWindow(); }

bool KZShortcutManager::validWithOptionModifier(const KZShortcut& shortcut) {
    if (!inFallbackWindow()) return true;
    bool optionShortcut = ((shortcut.modifierFlags() | kShiftFlag) & ~std::uint64_t{0xFFFF}) == (kOptionFlag | kShiftFlag);
    return !optionShortcut || shortcut.keyCode() == kSpace || accessibilityIsEnabled();
}

bool KZShortcutManager::validWithOptionModifier(const std::vector<std::shared_ptr<KZShortcut>>& shortcuts) {
    return std::all_of(shortcuts.begin(), shortcuts.end(), [](const auto& s) { return !s || validWithOptionModifier(*s); });
}

bool KZShortcutManager::accessibilityIsEnabled() { return AXIsProcessTrusted(); }

void KZShortcutManager::showAuthAccessibilityOrClearAlertForOptionModifier(const std::function<void()>& clear) {
    auto alert = NSAlert::make();
    alert->setAlertStyle(NSAlertStyleWarning);
    alert->setMessageText(localizedString("Kind tips"));
    alert->setInformativeText(localizedString("Option Modifier Tips"));
    alert->addButtonWithTitle(localizedString("Auth Accessibility"));
    alert->addButtonWithTitle(localizedString("Clear Option Shortcuts"));
    if (alert->runModal() == NSAlertFirstButtonReturn) {
        DispatchQueue::main().asyncAfter(kQuitDelay, [] { NSApplication::shared()->terminate(nullptr); });
        shared()->openAccessibilityPrivacy();
        return;
    }
    if (clear) clear();
}

}  // namespace kz
