#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AppKit/NSFont.h"

namespace kz {

// How the shortcut recorder draws its icons: following the application's appearance (white on
// dark, black otherwise), always black, or always white.
enum class KZShortcutStyle : std::uint8_t { system = 0, light = 1, dark = 2 };

// The shortcut recorder's display settings; the shortcut manager keeps the defaults.
class KZShortcutConfig {
public:
    // The system style and the localized texts "Set shortcut keys" and "Enter shortcut keys".
    static std::shared_ptr<KZShortcutConfig> make();

    KZShortcutStyle style() const { return style_; }
    void setStyle(KZShortcutStyle style) { style_ = style; }
    // The recorder's title font; none: the button's own.
    const mac::NSFontRef& titleFont() const { return titleFont_; }
    void setTitleFont(mac::NSFontRef font) { titleFont_ = std::move(font); }
    const std::string& titleForEmpty() const { return titleForEmpty_; }
    void setTitleForEmpty(std::string title) { titleForEmpty_ = std::move(title); }
    const std::string& titleForEmptyAndEditing() const { return titleForEmptyAndEditing_; }
    void setTitleForEmptyAndEditing(std::string title) { titleForEmptyAndEditing_ = std::move(title); }

private:
    KZShortcutConfig() = default;
    KZShortcutStyle style_ = KZShortcutStyle::system;
    mac::NSFontRef titleFont_;
    std::string titleForEmpty_;
    std::string titleForEmptyAndEditing_;
};

}  // namespace kz
