#pragma once

#include <string>

#include "AppKit/NSColor.h"
#include "AppKit/NSFont.h"

namespace mac {

// A text with one set of attributes over all of it, as the controls here take a styled title. An
// attribute left empty is whatever the control would draw the text with otherwise.
class NSAttributedString {
public:
    NSAttributedString() = default;
    explicit NSAttributedString(std::string string, NSFontRef font = nullptr, NSColorRef foregroundColor = nullptr)
        : string_(std::move(string)), font_(std::move(font)), foregroundColor_(std::move(foregroundColor)) {}

    const std::string& string() const { return string_; }
    // NSFontAttributeName and NSForegroundColorAttributeName.
    const NSFontRef& font() const { return font_; }
    const NSColorRef& foregroundColor() const { return foregroundColor_; }

private:
    std::string string_;
    NSFontRef font_;
    NSColorRef foregroundColor_;
};

}  // namespace mac
