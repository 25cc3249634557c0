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
    return nameField_.empty() ? folder : folder.appendingPathComponent(nameField_);
}

NSModalResponse NSSavePanel::runModal() {
    assertMainThread();
    visible_ = true;
    modal_ = true;
    NSModalResponse response = NSModalResponseCancel;
    completion_ = [&response](NSModalResponse r) { response = r; };
    userActs();
    completion_ = nullptr;
    return response;
}

void NSSavePanel::begin(std::function<void(NSModalResponse)> completion) {
    assertMainThread();
    visible_ = true;
    modal_ = false;
    completion_ = std::move(completion);
    auto self = this->self<NSSavePanel>();
    DispatchQueue::main().async([self] {
        if (self->visible_) self->userActs();
    });
}

void NSSavePanel::beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, std::function<void(NSModalResponse)> completion) {
    // The sheet keeps its window until the user has answered.
    begin([window, completion = std::move(completion)](NSModalResponse response) {
        if (completion) completion(response);
    });
}

void NSSavePanel::userActs() {
    auto answer = sim::FilePanels::shared().takeAnswer();
    if (!answer) return end(NSModalResponseCancel, {});
    if (answer->kind != sim::PanelAnswer::Kind::choose) return end(NSModalResponseCancel, {*answer});
    std::filesystem::path path(answer->path);
    auto& machine = sim::Machine::shared();
    std::error_code ec;
    std::string folder = path.parent_path().string();
    bool savable = path.is_absolute() && path.has_filename() && std::filesystem::is_directory(machine.hostPath(folder), ec) &&
                   !std::filesystem::is_directory(machine.hostPath(path.string()), ec);
    if (!savable) return end(NSModalResponseCancel, {*answer});
    directoryURL_ = URL::fileURL(folder, true);
    nameField_ = path.filename().string();
    sim::SecurityScope::shared().grant(path.string());
    end(NSModalResponseOK, {*answer});
}

void NSSavePanel::end(NSModalResponse response, std::vector<sim::PanelAnswer> answers) {
    visible_ = false;
    sim::ShownPanel shown;
    shown.title = title_;
    shown.message = message_;
    shown.prompt = prompt_;
    shown.directory = directoryURL_ ? directoryURL_->path() : "";
    shown.modal = modal_;
    shown.answers = std::move(answers);
    shown.response = response;
    if (response == NSModalResponseOK)
        if (auto chosen = url()) shown.chosenPath = chosen->path();
    sim::FilePanels::shared().record(std::move(shown));
    if (auto completion = std::move(completion_)) {
        completion_ = nullptr;
        completion(response);
    }
}

}  // namespace mac
