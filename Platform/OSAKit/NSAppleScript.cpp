#include "OSAKit/NSAppleScript.h"

namespace mac {

MAC_OBJECT_IMPL(NSAppleScript, NSObject)

std::shared_ptr<NSAppleScript> NSAppleScript::make(const URL& url, std::optional<Dictionary>* errorInfo) {
    CompiledScript::Failure failure{CompiledScript::fileNotFound, "The script file could not be found."};
    auto script = url.isFileURL() ? CompiledScript::load(url.path(), &failure) : std::nullopt;
    if (!script) {
        if (errorInfo) *errorInfo = CompiledScript::errorInfo(failure);
        return nullptr;
    }
    return alloc<NSAppleScript>(std::move(*script));
}

NSAppleEventDescriptor::Descriptor NSAppleScript::executeAppleEvent(const NSAppleEventDescriptor::Descriptor& event,
                                                                  std::optional<Dictionary>* errorInfo) const {
    CompiledScript::Failure failure;
    auto result = event ? script_.handle(event, &failure) : nullptr;
    if (!event) failure = {CompiledScript::eventNotHandled, "No event to execute."};
    if (!result && errorInfo) *errorInfo = CompiledScript::errorInfo(failure);
    return result;
}

}  // namespace mac
