#include "KZKit/NSAlert+KZ.h"

namespace kz {

using namespace mac;

namespace {
std::shared_ptr<NSAlert> makeAlert(const std::string& title, const std::optional<std::string>& message, const std::shared_ptr<NSView>& accessoryView,
                                   const std::optional<std::string>& checkbox, const std::vector<std::string>& buttons) {
    auto alert = NSAlert::make();
    alert->setMessageText(title);
    alert->setAlertStyle(NSAlertStyleWarning);
    if (message) alert->setInformativeText(*message);
    alert->setAccessoryView(accessoryView);
    if (checkbox) {
        alert->setShowsSuppressionButton(true);
        alert->suppressionButton()->setTitle(*checkbox);
    }
    for (const auto& button : buttons) alert->addButtonWithTitle(button);
    return alert;
}

// 0, 1 or 2 for the first three buttons, -1 for anything else.
int buttonIndex(NSModalResponse response) {
    if (response == NSAlertFirstButtonReturn) return 0;
    if (response == NSAlertSecondButtonReturn) return 1;
    if (response == NSAlertThirdButtonReturn) return 2;
    return -1;
}

bool ticked(NSAlert& alert) { return alert.suppressionButton()->state() == NSControlStateValueOn; }

// A sheet on the window, or a modal run without one.
void answer(const std::shared_ptr<NSAlert>& alert, const std::shared_ptr<NSWindow>& window, std::function<void(NSModalResponse)> done) {
    if (window)
        alert->beginSheetModalForWindow(window, std::move(done));
    else
        done(alert->runModal());
}
}  // namespace

void showAlert(const std::shared_ptr<NSWindow>& window, const std::string& title, const std::optional<std::string>& message,
               const std::shared_ptr<NSView>& accessoryView, const std::vector<std::string>& buttons, std::function<void(int)> handler) {
    auto alert = makeAlert(title, message, accessoryView, std::nullopt, buttons);
    answer(alert, window, [handler = std::move(handler)](NSModalResponse response) {
        int index = buttonIndex(response);
        if (index >= 0 && handler) handler(index);
    });
}

void showAlert(const std::shared_ptr<NSWindow>& window, const std::string& title, const std::optional<std::string>& message,
               const std::shared_ptr<NSView>& accessoryView, const std::string& checkbox, const std::vector<std::string>& buttons,
               std::function<void(int, bool)> handler) {
    auto alert = makeAlert(title, message, accessoryView, checkbox, buttons);
    answer(alert, window, [alert, handler = std::move(handler)](NSModalResponse response) {
        int index = buttonIndex(response);
        if (index >= 0 && handler) handler(index, ticked(*alert));
    });
}

int showAlert(const std::string& title, const std::optional<std::string>& message, const std::shared_ptr<NSView>& accessoryView,
              const std::vector<std::string>& buttons) {
    return buttonIndex(makeAlert(title, message, accessoryView, std::nullopt, buttons)->runModal());
}

std::pair<int, bool> showAlert(const std::string& title, const std::optional<std::string>& message, const std::shared_ptr<NSView>& accessoryView,
                               const std::string& checkbox, const std::vector<std::string>& buttons) {
    auto alert = makeAlert(title, message, accessoryView, checkbox, buttons);
    int index = buttonIndex(alert->runModal());
    return {index, ticked(*alert)};
}

}  // namespace kz
