#include "Sim/FilePanels.h"

#include "Sim/Machine.h"

namespace mac::sim {

std::string PanelAnswer::description() const {
    switch (kind) {
        case Kind::choose: return "choose " + path;
        case Kind::confirm: return "confirm";
        case Kind::cancel: return "cancel";
        case Kind::pressAccessoryButton: return "press accessory button " + std::to_string(buttonIndex);
    }
    return {};
}

FilePanels& FilePanels::shared() {
    static FilePanels* panels = new FilePanels();
    return *panels;
}

FilePanels::FilePanels() { Machine::shared().addResetHandler([this] { reset(); }); }

void FilePanels::reset() {
    std::lock_guard lock(mutex_);
    answers_.clear();
    shown_.clear();
}

void FilePanels::pushAnswer(PanelAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
}

std::optional<PanelAnswer> FilePanels::takeAnswer() {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return std::nullopt;
    PanelAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

std::size_t FilePanels::pendingAnswers() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

void FilePanels::record(ShownPanel panel) {
    std::lock_guard lock(mutex_);
    shown_.push_back(std::move(panel));
}

std::vector<ShownPanel> FilePanels::shownPanels() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

}  // namespace mac::sim
