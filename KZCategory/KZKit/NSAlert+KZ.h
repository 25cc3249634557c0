#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppKit/NSAlert.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"

namespace kz {

// One-call warning alerts (NSAlert.show): the title as message text, the message as informative
// text when given, the accessory view (none clears it) and one button per title, in order. The
// answer is the chosen button's index, 0 to 2; a fourth or later button, or any other response,
// calls no handler and returns -1.

// As a sheet on the window when one is given, else modally; the handler hears the answer.
void showAlert(const std::shared_ptr<mac::NSWindow>& window, const std::string& title, const std::optional<std::string>& message,
               const std::shared_ptr<mac::NSView>& accessoryView, const std::vector<std::string>& buttons, std::function<void(int)> handler);
// With the suppression check box titled `checkbox`; the handler also hears whether it is ticked.
void showAlert(const std::shared_ptr<mac::NSWindow>& window, const std::string& title, const std::optional<std::string>& message,
               const std::shared_ptr<mac::NSView>& accessoryView, const std::string& checkbox, const std::vector<std::string>& buttons,
               std::function<void(int, bool)> handler);
// Modal forms.
int showAlert(const std::string& title, const std::optional<std::string>& message, const std::shared_ptr<mac::NSView>& accessoryView,
              const std::vector<std::string>& buttons);
std::pair<int, bool> showAlert(const std::string& title, const std::optional<std::string>& message,
                               const std::shared_ptr<mac::NSView>& accessoryView, const std::string& checkbox,
                               const std::vector<std::string>& buttons);

}  // namespace kz
