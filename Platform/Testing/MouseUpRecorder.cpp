#include "Testing/MouseUpRecorder.h"

#include "AppKit/NSEvent.h"

namespace mac::test {

std::shared_ptr<std::vector<CGPoint>> recordLeftMouseUps() {
    auto locations = std::make_shared<std::vector<CGPoint>>();
    auto heard = [locations](const NSEventRef& e) { locations->push_back(e->input().location); };
    NSEvent::addGlobalMonitorForEvents(NSEventMaskFromType(NSEventTypeLeftMouseUp), heard);
    NSEvent::addLocalMonitorForEvents(NSEventMaskFromType(NSEventTypeLeftMouseUp), [heard](const NSEventRef& e) {
        heard(e);
        return e;
    });
    return locations;
}

}  // namespace mac::test
