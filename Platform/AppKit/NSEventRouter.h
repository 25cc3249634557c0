#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "AppKit/NSEvent.h"

namespace mac {

// Carries the machine's injected input to this process as macOS does: interceptors first (Carbon
// hot keys, then event taps), then — when this application is the target (frontmost) — the local
// monitors and the application itself, otherwise the global monitors.
class NSEventRouter {
public:
    static NSEventRouter& shared();

    enum class Stage { hotKeys = 0, eventTaps = 1 };
    // An interceptor returns true when it consumed the event.
    using Interceptor = std::function<bool(const sim::InputEvent&)>;
    int addInterceptor(Stage stage, Interceptor interceptor);
    void removeInterceptor(int token);
    // Where events for this application go after its local monitors: the application object,
    // which sets it when it is made (after a machine reset too).
    void setApplicationSink(std::function<void(const NSEventRef&)> sink);
    // Hears every pointer event of the machine, whichever application it goes to (tracking areas
    // follow the pointer over inactive applications too).
    void setPointerObserver(std::function<void(const sim::InputEvent&)> observer);

    ObjectRef addLocalMonitor(std::uint64_t mask, LocalEventHandler handler);
    ObjectRef addGlobalMonitor(std::uint64_t mask, GlobalEventHandler handler);
    void removeMonitor(const ObjectRef& token);
    std::size_t monitorCount() const;

    void route(const sim::InputEvent& input);

private:
    NSEventRouter();
    struct Monitor {
        ObjectRef token;
        std::uint64_t mask;
        LocalEventHandler local;
        GlobalEventHandler global;
    };
    void reset();

    mutable std::mutex mutex_;
    std::multimap<Stage, std::pair<int, Interceptor>> interceptors_;
    int nextInterceptor_ = 1;
    std::vector<Monitor> monitors_;
    std::function<void(const NSEventRef&)> sink_;
    std::function<void(const sim::InputEvent&)> pointerObserver_;
};

}  // namespace mac
