#pragma once

#include <memory>
#include <optional>

#include "ObjC/URL.h"
#include "ObjC/Value.h"
#include "OSAKit/CompiledScript.h"
#include "OSAKit/NSAppleEventDescriptor.h"
#include "ObjC/NSObject.h"

namespace mac {

// Keys of the error-information dictionary a failed load or run reports.
inline constexpr const char* NSAppleScriptErrorMessage = "NSAppleScriptErrorMessage";
inline constexpr const char* NSAppleScriptErrorBriefMessage = "NSAppleScriptErrorBriefMessage";
inline constexpr const char* NSAppleScriptErrorNumber = "NSAppleScriptErrorNumber";

// A compiled script run inside this process (see CompiledScript for what one is here). Blocking:
// run it off the main thread.
class NSAppleScript : public NSObject {
    MAC_OBJECT(NSAppleScript)
public:
    // Failable: a file URL of a compiled script; otherwise nothing, with the error information.
    static std::shared_ptr<NSAppleScript> make(const URL& url, std::optional<Dictionary>* errorInfo);

    bool isCompiled() const { return true; }
    // The handler the event names, with its arguments; the result, or nothing with the error information.
    NSAppleEventDescriptor::Descriptor executeAppleEvent(const NSAppleEventDescriptor::Descriptor& event,
                                                       std::optional<Dictionary>* errorInfo) const;

private:
    explicit NSAppleScript(CompiledScript script) : script_(std::move(script)) {}
    CompiledScript script_;
};

}  // namespace mac
