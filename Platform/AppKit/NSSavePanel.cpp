/*
 * Runs a save panel against a scripted user. show resets the state for each showing; runModal then
 * calls userActs at once, while begin defers it to the main queue. userActs takes answers from the
 * shared FilePanels queue until one ends the panel, and choose and confirm are the virtual steps
 * the open panel overrides. Every path ends through end, which records the panel on the machine
 * and runs the completion once.
 */
#include "AppKit/NSSavePanel.h"

#include <filesystem>

#include "AppKit/NSWindow.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Sim/FilePanels.h"
#include "Sim/Machine.h"
#include "Sim/SecurityScope.h"

namespace mac {

MAC_OBJECT_IMPL(NSSavePanel, NSObject)

std::optional<URL> NSSavePanel::url() const {
    if (!directoryURL_) return std::nullopt;
    URL folder = URL::fileURL(directoryURL_->path(), true);
    // With folder /Users/a and the name "b.txt" this gives /Users/a/b.txt; an empty name gives the
    // folder itself.
    return nameField_.empty() ? folder : folder.appendingPathComponent(nameField_);
}

std::vector<std::shared_ptr<NSButton>> NSSavePanel::accessoryButtons() const {
    std::vector<std::shared_ptr<NSButton>> buttons;
    // The recursive lambda needs std::function to call itself; each parent is visited before its
    // children, so indices follow depth-first order.
    std::function<void(const std::shared_ptr<NSView>&)> visit = [&](const std::shared_ptr<NSView>& view) {
        if (auto button = std::dynamic_pointer_cast<NSButton>(view)) buttons.push_back(button);
        for (const auto& subview : view->subviews()) visit(subview);
    };
    if (accessoryView_) visit(accessoryView_);
    return buttons;
}

void NSSavePanel::show(bool modal) {
    assertMainThread();
    visible_ = true;
    modal_ = modal;
    answers_.clear();
    prepare();
}

NSModalResponse NSSavePanel::runModal() {
    show(true);
    NSModalResponse response = NSModalResponseCancel;
    // userActs runs synchronously, so the completion's reference to the local is cleared before
    // return and never outlives response.
    completion_ = [&response](NSModalResponse r) { response = r; };
    userActs();
    completion_ = nullptr;
    return response;
}

void NSSavePanel::begin(std::function<void(NSModalResponse)> completion) {
    show(false);
    completion_ = std::move(completion);
    // The user acts once the caller has gone back to the main loop; the panel keeps itself alive.
    auto self = this->self<NSSavePanel>();
    DispatchQueue::main().async([self] {
        // A panel closed before this block runs is skipped.
        if (self->visible_) self->userActs();
    });
}

void NSSavePanel::beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, std::function<void(NSModalResponse)> completion) {
    // The window is captured so it stays alive until the completion runs.
    begin([window, completion = std::move(completion)](NSModalResponse response) {
        if (completion) completion(response);
    });
}

void NSSavePanel::close() {
    assertMainThread();
    if (visible_) end(NSModalResponseCancel);
}

void NSSavePanel::userActs() {
    auto& panels = sim::FilePanels::shared();
    while (visible_) {
        auto answer = panels.takeAnswer();
        if (!answer) return end(NSModalResponseCancel);
        answers_.push_back(*answer);
        switch (answer->kind) {
            case sim::PanelAnswer::Kind::choose: return choose(answer->path);
            case sim::PanelAnswer::Kind::confirm: return confirm();
            case sim::PanelAnswer::Kind::cancel: return end(NSModalResponseCancel);
            case sim::PanelAnswer::Kind::pressAccessoryButton: {
                auto buttons = accessoryButtons();
                // An out-of-range index presses nothing, and the loop takes the next answer.
                if (answer->buttonIndex >= 0 && static_cast<std::size_t>(answer->buttonIndex) < buttons.size())
                    buttons[answer->buttonIndex]->performClick();
                break;
            }
        }
    }
}

void NSSavePanel::choose(const std::string& chosen) {
    std::filesystem::path path(chosen);
    auto& machine = sim::Machine::shared();
    std::error_code ec;
    std::string folder = path.parent_path().string();
    // The path must be absolute, end in a file name and have a parent that is an existing folder
    // on the host, and must not itself name a folder.
    bool savable = path.is_absolute() && path.has_filename() && std::filesystem::is_directory(machine.hostPath(folder), ec) &&
                   !std::filesystem::is_directory(machine.hostPath(path.string()), ec);
    if (!savable) return end(NSModalResponseCancel);
    directoryURL_ = URL::fileURL(folder, true);
    nameField_ = path.filename().string();
    sim::SecurityScope::shared().grant(path.string());
    end(NSModalResponseOK);
}

void NSSavePanel::confirm() {
    auto named = url();
    if (!named) return end(NSModalResponseCancel);
    // Confirming runs the current folder and name through choose's checks.
    choose(named->path());
}

void NSSavePanel::end(NSModalResponse response) {
    visible_ = false;
    sim::ShownPanel shown;
    shown.title = title_;
    shown.message = message_;
    shown.prompt = prompt_;
    shown.directory = directoryURL_ ? directoryURL_->path() : "";
    shown.modal = modal_;
    for (const auto& button : accessoryButtons()) shown.accessoryButtons.push_back(button->title());
    // The moved-from vector is cleared so the next showing starts from a known empty list.
    shown.answers = std::move(answers_);
    answers_.clear();
    shown.response = response;
    if (response == NSModalResponseOK)
        if (auto chosen = url()) shown.chosenPath = chosen->path();
    sim::FilePanels::shared().record(std::move(shown));
    // completion_ is moved out and cleared before the call, so a completion that begins the panel
    // again keeps the completion it installs.
    if (auto completion = std::move(completion_)) {
        completion_ = nullptr;
        completion(response);
    }
}

}  // namespace mac
