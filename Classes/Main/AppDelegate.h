#pragma once

#include <memory>

#include "AppKit/NSApplication.h"
#include "ObjC/NSObject.h"

namespace zorvo {

// The application's delegate: the launch sequence, the watch on the main application and the
// main application's quit requests.
class AppDelegate : public mac::NSObject, public mac::NSApplicationDelegate {
    MAC_OBJECT(AppDelegate)
public:
    static std::shared_ptr<AppDelegate> make() { return alloc<AppDelegate>(); }

    void applicationDidFinishLaunching(const std::shared_ptr<mac::NSNotification>& notification) override;
    // Every way the tool quits ends here: its system-wide hot keys end with it. Nothing is saved.
    void applicationWillTerminate(const std::shared_ptr<mac::NSNotification>& notification) override;
    bool applicationSupportsSecureRestorableState(const std::shared_ptr<mac::NSApplication>&) override { return true; }

    // Quits once the main application no longer runs; checked every 5 seconds.
    void monitorMainAppTerminal();

private:
    AppDelegate() = default;
};

}  // namespace zorvo
