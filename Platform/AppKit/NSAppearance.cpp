#include "AppKit/NSAppearance.h"

#include <algorithm>

#include "AppKit/NSApplication.h"

namespace mac {

MAC_OBJECT_IMPL(NSAppearance, NSObject)

std::shared_ptr<NSAppearance> NSAppearance::named(const NSAppearanceName& name) {
    // Made once and never released, like the system's shared appearances.
    static const std::vector<std::shared_ptr<NSAppearance>> all = {
        alloc<NSAppearance>(NSAppearanceNameAqua), alloc<NSAppearance>(NSAppearanceNameDarkAqua),
        alloc<NSAppearance>(NSAppearanceNameVibrantLight), alloc<NSAppearance>(NSAppearanceNameVibrantDark)};
    for (const auto& appearance : all)
        if (appearance->name() == name) return appearance;
    return nullptr;
}

std::optional<NSAppearanceName> NSAppearance::bestMatchFromAppearancesWithNames(const std::vector<NSAppearanceName>& names) const {
    if (std::find(names.begin(), names.end(), name_) != names.end()) return name_;
    for (const auto& candidate : names) {
        auto other = named(candidate);
        if (other && other->isDark() == isDark()) return candidate;
    }
    return std::nullopt;
}

namespace {
thread_local std::vector<std::shared_ptr<NSAppearance>> drawingAppearances;
}  // namespace

std::shared_ptr<NSAppearance> NSAppearance::currentDrawingAppearance() {
    if (!drawingAppearances.empty()) return drawingAppearances.back();
    return NSApplication::shared()->effectiveAppearance();
}

void NSAppearance::performAsCurrentDrawingAppearance(const std::function<void()>& block) {
    if (!block) return;
    drawingAppearances.push_back(self<NSAppearance>());
    block();
    drawingAppearances.pop_back();
}

}  // namespace mac
