#include "CoreGraphics/CGDisplay.h"

#include "Sim/Machine.h"

namespace mac {

int CGDisplayIsBuiltin(CGDirectDisplayID display) {
    for (const auto& screen : sim::Machine::shared().screens())
        if (screen.displayID == display) return screen.builtIn ? 1 : 0;
    return 0;
}

}  // namespace mac
