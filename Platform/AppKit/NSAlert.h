#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ObjC/NSObject.h"

namespace mac {

enum NSAlertStyle : std::int64_t { NSAlertStyleWarning = 0, NSAlertStyleInformational = 1, NSAlertStyleCritical = 2 };

using NSModalResponse = std::int64_t;
inline constexpr NSModalResponse NSAlertFirstButtonReturn = 1000;
inline constexpr NSModalResponse NSAlertSecondButtonReturn = 1001;
inline constexpr NSModalResponse NSAlertThirdButtonReturn = 1002;

// A modal alert. The simulated user answers it from the machine's queue of scripted answers, and
// the machine records every alert that ran with its texts.
class NSAlert : public NSObject {
    MAC_OBJECT(NSAlert)
public:
    static std::shared_ptr<NSAlert> make() { return alloc<NSAlert>(); }

    NSAlertStyle alertStyle() const { return style_; }
    void setAlertStyle(NSAlertStyle style) { style_ = style; }
    const std::string& messageText() const { return messageText_; }
    void setMessageText(std::string text) { messageText_ = std::move(text); }
    const std::string& informativeText() const { return informativeText_; }
    void setInformativeText(std::string text) { informativeText_ = std::move(text); }

    // Buttons from right to left, as the user reads them: the first is the default button.
    void addButtonWithTitle(const std::string& title) { buttons_.push_back(title); }
    const std::vector<std::string>& buttonTitles() const { return buttons_; }

    // NSAlertFirstButtonReturn plus the index of the chosen button. The choice is the machine's next
    // scripted answer; with none, or one naming a button the alert lacks, the user takes the default
    // (first) button, as pressing Return does. An alert without buttons shows a single "OK".
    NSModalResponse runModal();

private:
    NSAlert() = default;

    NSAlertStyle style_ = NSAlertStyleWarning;
    std::string messageText_;
    std::string informativeText_;
    std::vector<std::string> buttons_;
};

}  // namespace mac
