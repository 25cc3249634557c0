#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ObjC/NSObject.h"

namespace mac {

using NSAppearanceName = std::string;
inline const NSAppearanceName NSAppearanceNameAqua = "NSAppearanceNameAqua";
inline const NSAppearanceName NSAppearanceNameDarkAqua = "NSAppearanceNameDarkAqua";
inline const NSAppearanceName NSAppearanceNameVibrantLight = "NSAppearanceNameVibrantLight";
inline const NSAppearanceName NSAppearanceNameVibrantDark = "NSAppearanceNameVibrantDark";

// A named appearance. One object per name, so appearances compare by identity.
class NSAppearance : public NSObject {
    MAC_OBJECT(NSAppearance)
public:
    // Empty for a name that is not one of the system's appearances.
    static std::shared_ptr<NSAppearance> named(const NSAppearanceName& name);

    const NSAppearanceName& name() const { return name_; }
    bool isDark() const { return name_ == NSAppearanceNameDarkAqua || name_ == NSAppearanceNameVibrantDark; }
    // The name itself when listed; else the first listed name of the same light or dark family;
    // absent when none fits.
    std::optional<NSAppearanceName> bestMatchFromAppearancesWithNames(const std::vector<NSAppearanceName>& names) const;

    // The appearance dynamic colours resolve against: the one drawing is being done for (a view's
    // effective appearance while it draws), else the application's effective appearance.
    static std::shared_ptr<NSAppearance> currentDrawingAppearance();
    // Runs `block` with this appearance as the current drawing appearance (this thread only).
    void performAsCurrentDrawingAppearance(const std::function<void()>& block);

private:
    explicit NSAppearance(NSAppearanceName name) : name_(std::move(name)) {}
    NSAppearanceName name_;
};

}  // namespace mac
