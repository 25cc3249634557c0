/*
 * Menus and items keep links both ways. A menu owns its items strongly and each item points back
 * weakly to its menu. A submenu is owned by its item and points weakly to that item's menu as its
 * supermenu. adopt, setSubmenu and the removals keep these back-links in step, and
 * performActionForItemAtIndex hands an enabled item's action to the application.
 */
#include "AppKit/NSMenu.h"

#include <algorithm>

#include "AppKit/NSApplication.h"

namespace mac {

MAC_OBJECT_IMPL(NSMenuItem, NSObject)
MAC_OBJECT_IMPL(NSMenu, NSObject)

std::shared_ptr<NSMenuItem> NSMenuItem::make(const std::string& title, const SEL& action, const std::string& keyEquivalent) {
    auto item = alloc<NSMenuItem>();
    item->title_ = title;
    item->action_ = action;
    item->keyEquivalent_ = keyEquivalent;
    return item;
}

std::shared_ptr<NSMenuItem> NSMenuItem::separatorItem() {
    auto item = alloc<NSMenuItem>();
    item->separator_ = true;
    // Separators start disabled, so performing one sends nothing.
    item->enabled_ = false;
    return item;
}

void NSMenuItem::setSubmenu(std::shared_ptr<NSMenu> submenu) {
    // Clears the old submenu's back-link first; the new one links to this item's menu, which is
    // empty while the item is in none.
    if (submenu_) submenu_->supermenu_.reset();
    submenu_ = std::move(submenu);
    if (submenu_) submenu_->supermenu_ = menu_;
}

std::shared_ptr<NSMenu> NSMenu::make(const std::string& title) {
    auto menu = alloc<NSMenu>();
    menu->title_ = title;
    return menu;
}

void NSMenu::adopt(const std::shared_ptr<NSMenuItem>& item) {
    // An item lives in one menu: adding it to another first removes it from the old one.
    if (auto old = item->menu(); old && old.get() != this) old->removeItem(item);
    item->menu_ = std::static_pointer_cast<NSMenu>(shared_from_this());
    // Refreshes the submenu's supermenu now that the item has a menu.
    if (item->submenu_) item->submenu_->supermenu_ = item->menu_;
}

void NSMenu::addItem(const std::shared_ptr<NSMenuItem>& item) { insertItem(item, numberOfItems()); }

std::shared_ptr<NSMenuItem> NSMenu::addItemWithTitle(const std::string& title, const SEL& action, const std::string& keyEquivalent) {
    auto item = NSMenuItem::make(title, action, keyEquivalent);
    addItem(item);
    return item;
}

void NSMenu::insertItem(const std::shared_ptr<NSMenuItem>& item, std::int64_t index) {
    // Null items and indexes outside 0 to the item count are ignored; the count itself appends.
    if (!item || index < 0 || index > numberOfItems()) return;
    adopt(item);
    items_.insert(items_.begin() + index, item);
}

void NSMenu::removeItem(const std::shared_ptr<NSMenuItem>& item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    (*it)->menu_.reset();
    items_.erase(it);
}

void NSMenu::removeAllItems() {
    for (const auto& item : items_) item->menu_.reset();
    items_.clear();
}

std::shared_ptr<NSMenuItem> NSMenu::itemWithTitle(const std::string& title) const {
    for (const auto& item : items_)
        if (item->title() == title) return item;
    return nullptr;
}

std::shared_ptr<NSMenuItem> NSMenu::itemWithTag(std::int64_t tag) const {
    for (const auto& item : items_)
        if (item->tag() == tag) return item;
    return nullptr;
}

bool NSMenu::performActionForItemAtIndex(std::int64_t index) {
    if (index < 0 || index >= numberOfItems()) return false;
    auto item = items_[static_cast<std::size_t>(index)];
    if (!item->isEnabled() || item->action().empty()) return false;
    // The target is held weakly and may have expired; sendAction receives whatever lock gives,
    // with the item as the sender.
    return NSApplication::shared()->sendAction(item->action(), item->target(), item);
}

}  // namespace mac
