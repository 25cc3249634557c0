#pragma once

#include <cstdint>

namespace zorvo {

// One building of the switch list: from the moment the controller starts to build it until the main
// run loop has finished the pass it began in, so that the panels' first layout and the pictures its
// cells ask for belong to it. Within a building a window model asks its window for each fact at most
// once; outside one, every fact is read when it is asked for. Main thread only.
class ListBuilding {
public:
    ListBuilding() = delete;

    // Starts a building; one still under way ends here.
    static void begin();
    // The building under way, numbered from 1; 0 when none is.
    static std::uint64_t current();
};

}  // namespace zorvo
