#pragma once

#include <memory>

#include "AppKit/NSImage.h"
#include "AppKit/NSScreen.h"
#include "ObjC/NSObject.h"

namespace zorvo {

class ApplicationModel;
class ApplicationWindowModel;

// One entry of the switch list: a window of a tracked application, or a tracked application that
// has no windows. Entries are made by the switcher controller as it builds the list and compared by
// identity.
class DisplayModel : public mac::NSObject {
    MAC_OBJECT(DisplayModel)
public:
    // A window entry.
    static std::shared_ptr<DisplayModel> make(std::shared_ptr<ApplicationWindowModel> windowModel);
    // An application entry.
    static std::shared_ptr<DisplayModel> make(std::shared_ptr<ApplicationModel> appModel);

    bool isApp() const { return isApp_; }
    // Set in an application entry only.
    const std::shared_ptr<ApplicationModel>& appModel() const { return appModel_; }
    // Set in a window entry only.
    const std::shared_ptr<ApplicationWindowModel>& windowModel() const { return windowModel_; }

    // The application's icon, else the window's; an empty image when neither has one.
    virtual std::shared_ptr<mac::NSImage> icon() const;
    // The application offers an enabled Command-Q menu item; a window whose application model is
    // gone can always be quit.
    virtual bool canQuit() const;
    // The screen whose panel shows the entry: the main screen in the single style; for a window,
    // the screen of the pointer at its last move, else the first screen its frame overlaps; absent
    // for an application entry in the per-screen style and for a window on no screen.
    virtual std::shared_ptr<mac::NSScreen> targetScreen() const;

private:
    DisplayModel(bool isApp, std::shared_ptr<ApplicationModel> appModel, std::shared_ptr<ApplicationWindowModel> windowModel)
        : isApp_(isApp), appModel_(std::move(appModel)), windowModel_(std::move(windowModel)) {}

    bool isApp_;
    std::shared_ptr<ApplicationModel> appModel_;
    std::shared_ptr<ApplicationWindowModel> windowModel_;
};

}  // namespace zorvo
