#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "AppKit/NSEvent.h"
#include "ObjC/NSObject.h"

// Event monitors installed on behalf of an object. The object keeps the tokens (the platform keeps
// the closures), so it can remove one or all of its monitors later.
namespace kz {

// A global monitor; the token is stored and returned, empty when the platform gives none.
mac::ObjectRef addGlobalEventMonitor(mac::NSObject& object, std::uint64_t mask, mac::GlobalEventHandler handler);
// A local monitor; the handler's result replaces the event, an empty result swallows it.
mac::ObjectRef addLocalEventMonitor(mac::NSObject& object, std::uint64_t mask, mac::LocalEventHandler handler);
// A global monitor (the result is ignored there) and a local one, with the same closure.
void addEventMonitor(mac::NSObject& object, std::uint64_t mask, mac::LocalEventHandler handler);

// Appends a token; an empty one is ignored.
void addMonitor(mac::NSObject& object, const mac::ObjectRef& token);
void addMonitors(mac::NSObject& object, const std::vector<mac::ObjectRef>& tokens);
// Removes the monitor from the platform, stored or not, then every stored entry that is this token.
void removeMonitor(mac::NSObject& object, const mac::ObjectRef& token);
// Removes every stored monitor from the platform, in order, and empties the store.
void removeAllMonitors(mac::NSObject& object);

// The stored tokens, in order; empty when the object has none.
std::vector<mac::ObjectRef> monitors(mac::NSObject& object);

}  // namespace kz
