#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "Sim/Geometry.h"

namespace mac::sim {

// An input event as the machine receives it, before AppKit routes it.
struct InputEvent {
    enum class Type {
        keyDown, keyUp, flagsChanged, leftMouseDown, leftMouseUp, rightMouseDown, rightMouseUp, mouseMoved, leftMouseDragged, scrollWheel
    };
    Type type = Type::keyDown;
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
    bool isARepeat = false;
    CGPoint location;  // window-server coordinates (mouse events)
    double deltaX = 0, deltaY = 0;
    bool preciseDeltas = false;  // a trackpad's point deltas rather than a wheel's lines
    int clickCount = 1;
    // The application the event is sent to: for keys the frontmost one when the machine received
    // it, for mouse events the owner of the window under the pointer (none over the desktop).
    std::optional<std::int32_t> targetPid;
    // The window under the pointer, for mouse events.
    std::optional<std::uint32_t> windowNumber;
    // A mouse-down that made its window's application the active one.
    bool activatedOwner = false;

    bool isMouse() const { return type != Type::keyDown && type != Type::keyUp && type != Type::flagsChanged; }
};

// What an event does to the machine beyond reaching its application (a mouse-down brings its window
// forward); it may note on the event what it did.
using InputEffect = std::function<void(InputEvent& event)>;

}  // namespace mac::sim
