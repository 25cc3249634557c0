#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AppKit/NSImage.h"
#include "AppKit/NSMenu.h"
#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"

namespace mac {

inline constexpr CGFloat NSVariableStatusItemLength = -1;
inline constexpr CGFloat NSSquareStatusItemLength = -2;

// An item of the menu bar's status area: a title or image, and the menu it opens.
class NSStatusItem : public NSObject {
    MAC_OBJECT(NSStatusItem)
public:
    CGFloat length() const { return length_; }
    void setLength(CGFloat length) { length_ = length; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const NSImageRef& image() const { return image_; }
    void setImage(NSImageRef image) { image_ = std::move(image); }
    const std::shared_ptr<NSMenu>& menu() const { return menu_; }
    void setMenu(std::shared_ptr<NSMenu> menu) { menu_ = std::move(menu); }
    bool isVisible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

private:
    friend class NSStatusBar;
    NSStatusItem() = default;

    CGFloat length_ = NSVariableStatusItemLength;
    std::string title_;
    NSImageRef image_;
    std::shared_ptr<NSMenu> menu_;
    bool visible_ = true;
};

// The menu bar's status area of this application: the items it holds, left to right.
class NSStatusBar : public NSObject {
    MAC_OBJECT(NSStatusBar)
public:
    static std::shared_ptr<NSStatusBar> systemStatusBar();

    std::shared_ptr<NSStatusItem> statusItemWithLength(CGFloat length);
    void removeStatusItem(const std::shared_ptr<NSStatusItem>& item);
    const std::vector<std::shared_ptr<NSStatusItem>>& items() const { return items_; }

private:
    NSStatusBar() = default;
    static std::shared_ptr<NSStatusBar> make() { return alloc<NSStatusBar>(); }

    std::vector<std::shared_ptr<NSStatusItem>> items_;
};

}  // namespace mac
