#include "AppKit/NSOpenPanel.h"

#include <algorithm>
#include <filesystem>

#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Sim/FilePanels.h"
#include "Sim/Machine.h"
#include "Sim/SecurityScope.h"

namespace mac {

MAC_OBJECT_IMPL(NSOpenPanel, NSObject)

NSModalResponse NSOpenPanel::runModal() {
    assertMainThread();
    visible_ = true;
    modal_ = true;
    answers_.clear();
    chosen_.clear();
    NSModalResponse response = NSModalResponseCancel;
    completion_ = [&response](NSModalResponse r) { response = r; };
    userActs();
    completion_ = nullptr;
    return response;
}

void NSOpenPanel::begin(std::function<void(NSModalResponse)> completion) {
    assertMainThread();
    visible_ = true;
    modal_ = false;
    completion_ = std::move(completion);
    answers_.clear();
    chosen_.clear();
    // The user acts once the caller has gone back to the main loop; the panel keeps itself alive.
    auto self = this->self<NSOpenPanel>();
    DispatchQueue::main().async([self] {
        if (self->visible_) self->userActs();
    });
}

void NSOpenPanel::beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, std::function<void(NSModalResponse)> completion) {
    begin([window, completion = std::move(completion)](NSModalResponse response) {
        if (completion) completion(response);
    });
}

void NSOpenPanel::close() {
    assertMainThread();
    if (visible_) end(NSModalResponseCancel);
}

std::optional<URL> NSOpenPanel::url() const {
    if (chosen_.empty()) return std::nullopt;
    return chosen_.front();
}

void NSOpenPanel::userActs() {
    auto& panels = sim::FilePanels::shared();
    while (visible_) {
        auto answer = panels.takeAnswer();
        if (!answer) {
            end(NSModalResponseCancel);
            return;
        }
        answers_.push_back(*answer);
        switch (answer->kind) {
            case sim::PanelAnswer::Kind::choose:
                if (auto item = choosable(answer->path)) {
                    chosen_ = {*item};
                    sim::SecurityScope::shared().grant(item->path());
                    end(NSModalResponseOK);
                } else {
                    end(NSModalResponseCancel);
                }
                return;
            case sim::PanelAnswer::Kind::cancel: end(NSModalResponseCancel); return;
            case sim::PanelAnswer::Kind::pressAccessoryButton: {
                auto buttons = accessoryButtons();
                if (answer->buttonIndex >= 0 && static_cast<std::size_t>(answer->buttonIndex) < buttons.size())
                    buttons[answer->buttonIndex]->performClick();
                break;
            }
        }
    }
}

std::vector<std::shared_ptr<NSButton>> NSOpenPanel::accessoryButtons() const {
    std::vector<std::shared_ptr<NSButton>> buttons;
    std::function<void(const std::shared_ptr<NSView>&)> visit = [&](const std::shared_ptr<NSView>& view) {
        if (auto button = std::dynamic_pointer_cast<NSButton>(view)) buttons.push_back(button);
        for (const auto& subview : view->subviews()) visit(subview);
    };
    if (accessoryView_) visit(accessoryView_);
    return buttons;
}

std::optional<URL> NSOpenPanel::choosable(const std::string& path) {
    auto& machine = sim::Machine::shared();
    std::error_code ec;
    auto status = std::filesystem::status(machine.hostPath(path), ec);
    if (!std::filesystem::exists(status)) return std::nullopt;
    bool isDirectory = std::filesystem::is_directory(status);
    if (isDirectory ? !canChooseDirectories_ : !canChooseFiles_) return std::nullopt;
    if (!isDirectory && allowedFileTypes_ && !allowedFileTypes_->empty()) {
        std::string extension = std::filesystem::path(path).extension().string();
        if (extension.empty() || std::find(allowedFileTypes_->begin(), allowedFileTypes_->end(), extension.substr(1)) == allowedFileTypes_->end())
            return std::nullopt;
    }
    URL item = URL::fileURLWithPath(path);
    if (auto d = delegate(); d && !d->panelShouldEnableURL(self<NSOpenPanel>(), item)) return std::nullopt;
    return item;
}

void NSOpenPanel::end(NSModalResponse response) {
    visible_ = false;
    if (response != NSModalResponseOK) chosen_.clear();
    sim::ShownPanel shown;
    shown.title = title_;
    shown.message = message_;
    shown.prompt = prompt_;
    shown.directory = directoryURL_ ? directoryURL_->path() : "";
    shown.modal = modal_;
    for (const auto& button : accessoryButtons()) shown.accessoryButtons.push_back(button->title());
    shown.answers = std::move(answers_);
    shown.response = response;
    if (!chosen_.empty()) shown.chosenPath = chosen_.front().path();
    sim::FilePanels::shared().record(std::move(shown));
    answers_.clear();
    if (auto completion = std::move(completion_)) {
        completion_ = nullptr;
        completion(response);
    }
}

}  // namespace mac
