#pragma once

#include <cstdint>

namespace zorvo {

// What a window can be asked to do from the switcher; the round buttons of a cell carry the first four.
enum class OperateButtonType : std::uint8_t {
    quit = 0,        // quit the window's application
    close = 1,       // close the window
    mini = 2,        // toggle the window's minimised state
    fullscreen = 3,  // toggle the window's full-screen state
    activate = 4,    // activate the application and raise the window
};

}  // namespace zorvo
