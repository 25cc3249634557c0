#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "ObjC/Value.h"
#include "ObjC/NSObject.h"
#include "Sim/Screen.h"

namespace mac {

inline constexpr const char* NSApplicationDidChangeScreenParametersNotification = "NSApplicationDidChangeScreenParametersNotification";

// One display of the machine. The objects are the same from call to call while the machine's
// screens stay as they are; a change of screens makes new ones and posts the screen-parameters
// notification on the default centre. Frames are in AppKit's screen space.
class NSScreen : public NSObject {
    MAC_OBJECT(NSScreen)
public:
    // The machine's screens, the primary one first.
    static std::vector<std::shared_ptr<NSScreen>> screens();
    // The screen of the key window, else the primary one; empty without screens.
    static std::shared_ptr<NSScreen> mainScreen();
    // Compares the machine's screens with the current objects; on a change, makes new objects and
    // posts the notification. The machine's screen changes call it.
    static void screensDidChange();

    CGRect frame() const { return screen_.frame; }
    CGRect visibleFrame() const { return screen_.visibleFrame; }
    CGFloat backingScaleFactor() const { return screen_.backingScale; }
    std::string localizedName() const;
    // "NSScreenNumber" (the display number, when the display reports one), "NSDeviceSize" and
    // "NSDeviceIsScreen".
    const Dictionary& deviceDescription() const { return description_; }

private:
    explicit NSScreen(sim::Screen screen);
    sim::Screen screen_;
    Dictionary description_;
};

}  // namespace mac
