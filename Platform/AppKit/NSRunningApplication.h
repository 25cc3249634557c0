#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "AppKit/NSImage.h"
#include "ObjC/NSObject.h"
#include "ObjC/URL.h"
#include "Sim/Process.h"

namespace mac {

enum NSApplicationActivationPolicy : std::int64_t {
    NSApplicationActivationPolicyRegular = 0,
    NSApplicationActivationPolicyAccessory = 1,
    NSApplicationActivationPolicyProhibited = 2,
};

enum NSApplicationActivationOptions : std::uint64_t {
    NSApplicationActivateAllWindows = 1,
    NSApplicationActivateIgnoringOtherApps = 2,
};

// One running application, answered from the simulated machine by its process identifier. There is
// one object per process, so applications compare by identity. Once the process has gone the object
// keeps what it last knew and reports itself terminated. A process that is no application (the
// window server) has no object.
//
// Key-value observable, with the changes on the main queue: "finishedLaunching", "hidden" and
// "terminated". Their observed values follow the machine as the main queue learns of its changes.
class NSRunningApplication : public NSObject {
    MAC_OBJECT(NSRunningApplication)
public:
    // This process. It checks in with the machine on first use when the machine does not know it yet.
    static std::shared_ptr<NSRunningApplication> currentApplication();
    // Empty when no such process runs.
    static std::shared_ptr<NSRunningApplication> runningApplicationWithProcessIdentifier(std::int32_t pid);
    // The object of a process the machine reports (for the workspace's lists and notifications).
    static std::shared_ptr<NSRunningApplication> forProcess(const sim::ProcessRef& process);

    std::int32_t processIdentifier() const { return pid_; }
    std::optional<std::string> bundleIdentifier() const;
    std::optional<URL> bundleURL() const;
    // The bundle's executable (Contents/MacOS/<CFBundleExecutable>), or a bare process's own file.
    std::optional<URL> executableURL() const;
    // The bundle's icon, else the generic application icon; never absent.
    NSImageRef icon() const;
    std::optional<std::string> localizedName() const;
    NSApplicationActivationPolicy activationPolicy() const;
    bool isFinishedLaunching() const;
    bool isTerminated() const;
    bool isHidden() const;
    bool isActive() const;

    // Each is false once the process has gone. terminate asks the application to quit: false when it
    // refuses; true when it takes the request, also when it then asks the user and stays running.
    // forceTerminate ends it whatever it would answer.
    bool activate(std::uint64_t options);
    bool terminate();
    bool forceTerminate();
    bool hide();
    bool unhide();

    std::string description() const override;

private:
    friend class NSWorkspace;
    explicit NSRunningApplication(const sim::ProcessRef& process);
    // The machine's current record, or the last one known with the terminated flag set.
    sim::ProcessRef state() const;
    // On the main queue, when the workspace learns of a change of the process: the observable keys
    // that changed are announced.
    void processChanged(const sim::Process& now);
    bool observedFlag(bool sim::Process::*flag) const;

    std::int32_t pid_;
    mutable std::mutex mutex_;
    mutable sim::ProcessRef last_;
    sim::Process observed_;  // the observable flags as key-value observers last saw them
    mutable NSImageRef icon_;
    mutable std::optional<std::optional<URL>> executable_;  // looked up once; the inner one empty when there is none
};

}  // namespace mac
