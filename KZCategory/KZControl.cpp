#include "KZControl.h"

#include "AppKit/NSApplication.h"
#include "AppKit/NSWindow.h"

namespace kz {

MAC_OBJECT_IMPL(KZControl, mac::NSControl)

void KZControl::mouseDown(const mac::NSEventRef& event) {
    if (isEnabled())
        if (auto w = window()) w->makeFirstResponder(self<KZControl>());
    NSControl::mouseDown(event);
}

void KZControl::mouseUp(const mac::NSEventRef& event) {
    if (isEnabled() && !action().empty()) mac::NSApplication::shared()->sendAction(action(), target(), self<mac::NSObject>());
    NSControl::mouseUp(event);
}

}  // namespace kz
