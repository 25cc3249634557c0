#include "CoreGraphics/CGEvent.h"

#include "Sim/Machine.h"

namespace mac {

namespace {
using Type = sim::InputEvent::Type;

struct TypePair {
    Type input;
    CGEventType event;
};
constexpr TypePair kTypes[] = {
    {Type::keyDown, kCGEventKeyDown},           {Type::keyUp, kCGEventKeyUp},
    {Type::flagsChanged, kCGEventFlagsChanged}, {Type::leftMouseDown, kCGEventLeftMouseDown},
    {Type::leftMouseUp, kCGEventLeftMouseUp},   {Type::rightMouseDown, kCGEventRightMouseDown},
    {Type::rightMouseUp, kCGEventRightMouseUp}, {Type::mouseMoved, kCGEventMouseMoved},
    {Type::leftMouseDragged, kCGEventLeftMouseDragged}, {Type::scrollWheel, kCGEventScrollWheel},
};

bool isMouse(CGEventType type) { return type != kCGEventKeyDown && type != kCGEventKeyUp && type != kCGEventFlagsChanged; }
}  // namespace

CGEventRef CGEvent::fromInput(const sim::InputEvent& input) {
    auto event = std::make_shared<CGEvent>();
    for (const auto& pair : kTypes)
        if (pair.input == input.type) event->type = pair.event;
    event->flags = input.modifierFlags;
    event->location = input.location;
    event->keyCode = input.keyCode;
    event->autorepeat = input.isARepeat;
    event->button = input.type == Type::rightMouseDown || input.type == Type::rightMouseUp ? kCGMouseButtonRight : kCGMouseButtonLeft;
    event->clickState = isMouse(event->type) ? input.clickCount : 0;
    return event;
}

std::optional<sim::InputEvent> CGEvent::input() const {
    for (const auto& pair : kTypes) {
        if (pair.event != type) continue;
        sim::InputEvent input;
        input.type = pair.input;
        input.modifierFlags = flags;
        input.location = location;
        input.keyCode = keyCode;
        input.isARepeat = autorepeat;
        if (isMouse(type)) input.clickCount = static_cast<int>(clickState);
        return input;
    }
    return std::nullopt;
}

CGEventRef CGEventCreate(const CGEventSourceRef&) {
    auto event = std::make_shared<CGEvent>();
    event->location = sim::Machine::shared().windowServer().pointerLocation();
    event->flags = sim::Machine::shared().currentModifierFlags();
    return event;
}

CGEventRef CGEventCreateMouseEvent(const CGEventSourceRef&, CGEventType mouseType, CGPoint mouseCursorPosition, CGMouseButton mouseButton) {
    if (!isMouse(mouseType) || mouseType == kCGEventNull || mouseType >= kCGEventTapDisabledByTimeout) return nullptr;
    auto event = std::make_shared<CGEvent>();
    event->type = mouseType;
    event->location = mouseCursorPosition;
    event->button = mouseButton;
    event->clickState = 1;
    event->flags = sim::Machine::shared().currentModifierFlags();
    return event;
}

CGEventType CGEventGetType(const CGEventRef& event) { return event ? event->type : kCGEventNull; }
CGEventFlags CGEventGetFlags(const CGEventRef& event) { return event ? event->flags : 0; }

void CGEventSetFlags(const CGEventRef& event, CGEventFlags flags) {
    if (event) event->flags = flags;
}

CGPoint CGEventGetLocation(const CGEventRef& event) { return event ? event->location : CGPoint{}; }

std::int64_t CGEventGetIntegerValueField(const CGEventRef& event, CGEventField field) {
    if (!event) return 0;
    bool key = event->type == kCGEventKeyDown || event->type == kCGEventKeyUp || event->type == kCGEventFlagsChanged;
    bool mouse = !key && event->type != kCGEventNull && event->type < kCGEventTapDisabledByTimeout;
    switch (field) {
        case kCGKeyboardEventKeycode: return key ? event->keyCode : 0;
        case kCGKeyboardEventAutorepeat: return key && event->autorepeat ? 1 : 0;
        case kCGMouseEventButtonNumber: return mouse ? static_cast<std::int64_t>(event->button) : 0;
        case kCGMouseEventClickState: return mouse ? event->clickState : 0;
        case kCGMouseEventNumber: return 0;
    }
    return 0;
}

void CGEventPost(CGEventTapLocation, const CGEventRef& event) {
    if (!event) return;
    if (auto input = event->input()) sim::Machine::shared().inject(*input);
}

}  // namespace mac
