#include "KZKit/NSScreen+KZ.h"

#include "CoreGraphics/CGDisplay.h"

namespace kz {

bool isMain(const std::shared_ptr<mac::NSScreen>& screen) {
    auto main = mac::NSScreen::mainScreen();
    return main && screen && main->isEqual(screen.get());
}

std::optional<std::uint32_t> displayID(const std::shared_ptr<mac::NSScreen>& screen) {
    if (!screen) return std::nullopt;
    const mac::Value* number = screen->deviceDescription().find("NSScreenNumber");
    return number ? number->exactly<std::uint32_t>() : std::nullopt;
}

bool isBuiltin(const std::shared_ptr<mac::NSScreen>& screen) {
    auto id = displayID(screen);
    return id && mac::CGDisplayIsBuiltin(*id) != 0;
}

std::shared_ptr<mac::NSScreen> builtinScreen() {
    for (const auto& screen : mac::NSScreen::screens())
        if (auto id = displayID(screen); id && mac::CGDisplayIsBuiltin(*id) != 0) return screen;
    return nullptr;
}

}  // namespace kz
