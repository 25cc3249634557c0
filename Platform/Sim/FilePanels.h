#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "Sim/PanelAnswer.h"

namespace mac::sim {

// The open and save panels' side of the machine: the scripted user's answers, first in first out,
// and every panel shown. A reset forgets both. Safe from any thread.
class FilePanels {
public:
    static FilePanels& shared();

    void pushAnswer(PanelAnswer answer);
    std::optional<PanelAnswer> takeAnswer();
    std::size_t pendingAnswers() const;

    void record(ShownPanel panel);
    std::vector<ShownPanel> shownPanels() const;

private:
    FilePanels();
    void reset();

    mutable std::mutex mutex_;
    std::deque<PanelAnswer> answers_;
    std::vector<ShownPanel> shown_;
};

}  // namespace mac::sim
