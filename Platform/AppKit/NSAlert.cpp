#include "AppKit/NSAlert.h"

#include "AppKit/NSWindow.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Sim/Machine.h"

namespace mac {

MAC_OBJECT_IMPL(NSAlert, NSObject)

std::shared_ptr<NSButton> NSAlert::suppressionButton() {
    if (!suppressionButton_) suppressionButton_ = NSButton::checkboxWithTitle("Do not show this message again", nullptr, {});
    return suppressionButton_;
}

NSModalResponse NSAlert::answer(bool sheet) {
    auto& machine = sim::Machine::shared();
    std::vector<std::string> shown = buttons_.empty() ? std::vector<std::string>{"OK"} : buttons_;
    auto choice = machine.takeModalChoice().value_or(sim::ModalAnswer{});
    int chosen = choice.buttonIndex;
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= shown.size()) chosen = 0;
    NSModalResponse response = NSAlertFirstButtonReturn + chosen;
    sim::ShownAlert record;
    record.style = style_;
    record.messageText = messageText_;
    record.informativeText = informativeText_;
    record.buttons = std::move(shown);
    record.response = response;
    if (showsSuppressionButton_) {
        auto box = suppressionButton();
        if (choice.ticksSuppression) box->setState(NSControlStateValueOn);
        record.suppressionTitle = box->title();
        record.suppressed = box->state() == NSControlStateValueOn;
    }
    record.hasAccessoryView = static_cast<bool>(accessoryView_);
    record.sheet = sheet;
    machine.recordAlert(std::move(record));
    return response;
}

NSModalResponse NSAlert::runModal() {
    assertMainThread();
    return answer(false);
}

void NSAlert::beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, std::function<void(NSModalResponse)> handler) {
    assertMainThread();
    if (!window) {
        NSModalResponse response = runModal();
        if (handler) handler(response);
        return;
    }
    // The sheet keeps the alert and its window until the user has answered.
    auto self = this->self<NSAlert>();
    DispatchQueue::main().async([self, window, handler = std::move(handler)] {
        NSModalResponse response = self->answer(true);
        if (handler) handler(response);
    });
}

}  // namespace mac
