#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AppKit/NSImage.h"
#include "ObjC/NSObject.h"
#include "ObjC/ObjCClass.h"

namespace mac {

class NSMenu;

// One entry of a menu: its title, the key equivalent that chooses it (a character, upper case
// meaning Shift) with its modifiers, its action and target, and optionally a submenu.
class NSMenuItem : public NSObject {
    MAC_OBJECT(NSMenuItem)
public:
    static std::shared_ptr<NSMenuItem> make(const std::string& title, const SEL& action = {}, const std::string& keyEquivalent = {});
    static std::shared_ptr<NSMenuItem> separatorItem();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const SEL& action() const { return action_; }
    void setAction(const SEL& action) { action_ = action; }
    // Held weakly, as AppKit does.
    std::shared_ptr<NSObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSObject>& target) { target_ = target; }
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
    // Command until set, as AppKit starts it.
    std::uint64_t keyEquivalentModifierMask() const { return modifierMask_; }
    void setKeyEquivalentModifierMask(std::uint64_t mask) { modifierMask_ = mask; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isSeparatorItem() const { return separator_; }
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }
    const NSImageRef& image() const { return image_; }
    void setImage(NSImageRef image) { image_ = std::move(image); }
    const std::shared_ptr<NSMenu>& submenu() const { return submenu_; }
    void setSubmenu(std::shared_ptr<NSMenu> submenu);
    bool hasSubmenu() const { return static_cast<bool>(submenu_); }
    std::shared_ptr<NSMenu> menu() const { return menu_.lock(); }

private:
    friend class NSMenu;
    NSMenuItem() = default;

    std::string title_;
    SEL action_;
    std::weak_ptr<NSObject> target_;
    std::string keyEquivalent_;
    std::uint64_t modifierMask_ = 1 << 20;
    bool enabled_ = true;
    bool hidden_ = false;
    bool separator_ = false;
    std::int64_t tag_ = 0;
    NSImageRef image_;
    std::shared_ptr<NSMenu> submenu_;
    std::weak_ptr<NSMenu> menu_;
};

// A menu: its items in order. Choosing an item sends its action to its target through the
// application, as a click in the menu does.
class NSMenu : public NSObject {
    MAC_OBJECT(NSMenu)
public:
    static std::shared_ptr<NSMenu> make(const std::string& title = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::vector<std::shared_ptr<NSMenuItem>>& itemArray() const { return items_; }
    std::int64_t numberOfItems() const { return static_cast<std::int64_t>(items_.size()); }
    void addItem(const std::shared_ptr<NSMenuItem>& item);
    std::shared_ptr<NSMenuItem> addItemWithTitle(const std::string& title, const SEL& action, const std::string& keyEquivalent);
    void insertItem(const std::shared_ptr<NSMenuItem>& item, std::int64_t index);
    void removeItem(const std::shared_ptr<NSMenuItem>& item);
    void removeAllItems();
    std::shared_ptr<NSMenuItem> itemWithTitle(const std::string& title) const;
    std::shared_ptr<NSMenuItem> itemWithTag(std::int64_t tag) const;
    std::shared_ptr<NSMenu> supermenu() const { return supermenu_.lock(); }
    // The user chooses the item at the index: its action goes to its target (or up the responder
    // chain) when the item is enabled. False when nothing took the action.
    bool performActionForItemAtIndex(std::int64_t index);

private:
    friend class NSMenuItem;
    NSMenu() = default;
    void adopt(const std::shared_ptr<NSMenuItem>& item);

    std::string title_;
    std::vector<std::shared_ptr<NSMenuItem>> items_;
    std::weak_ptr<NSMenu> supermenu_;
};

}  // namespace mac
