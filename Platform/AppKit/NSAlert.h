#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppKit/NSButton.h"
#include "AppKit/NSView.h"
#include "ObjC/NSObject.h"

namespace mac {

enum NSAlertStyle : std::int64_t { NSAlertStyleWarning = 0, NSAlertStyleInformational = 1, NSAlertStyleCritical = 2 };

using NSModalResponse = std::int64_t;
inline constexpr NSModalResponse NSAlertFirstButtonReturn = 1000;
inline constexpr NSModalResponse NSAlertSecondButtonReturn = 1001;
inline constexpr NSModalResponse NSAlertThirdButtonReturn = 1002;

class NSWindow;

// A modal alert, or a sheet on a window. The simulated user answers it from the machine's queue of
// scripted answers (the button, and whether they tick the suppression check box), and the machine
// records every alert that ran with its texts.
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

    // A view shown under the informative text; none clears it.
    const std::shared_ptr<NSView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<NSView> view) { accessoryView_ = std::move(view); }
    // The "Do not show this message again" check box, shown on request; its state is what the
    // user left it at once the alert has ended.
    bool showsSuppressionButton() const { return showsSuppressionButton_; }
    void setShowsSuppressionButton(bool shows) { showsSuppressionButton_ = shows; }
    std::shared_ptr<NSButton> suppressionButton();

    // NSAlertFirstButtonReturn plus the index of the chosen button. The choice is the machine's next
    // scripted answer; with none, or one naming a button the alert lacks, the user takes the default
    // (first) button, as pressing Return does. An alert without buttons shows a single "OK".
    NSModalResponse runModal();
    // Shows the alert as a sheet on the window without blocking; the user answers once the caller
    // has returned to the main loop, and the handler then runs on the main thread with the
    // response. Without a window it runs modally, as AppKit does.
    void beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, std::function<void(NSModalResponse)> handler);

private:
    NSAlert() = default;
    NSModalResponse answer(bool sheet);

    NSAlertStyle style_ = NSAlertStyleWarning;
    std::string messageText_;
    std::string informativeText_;
    std::vector<std::string> buttons_;
    std::shared_ptr<NSView> accessoryView_;
    bool showsSuppressionButton_ = false;
    std::shared_ptr<NSButton> suppressionButton_;
};

}  // namespace mac
