#pragma once

#include <functional>
#include <memory>

#include "Foundation/NSError.h"
#include "ObjC/URL.h"
#include "OSAKit/CompiledScript.h"
#include "OSAKit/NSAppleEventDescriptor.h"
#include "ObjC/NSObject.h"

namespace mac {

// A compiled script the user installed for this application, run outside the process (a child
// shell). Only files inside the application's scripts folder ("~/Library/Application
// Scripts/<bundle identifier>") are accepted, as the sandbox demands.
class NSUserAppleScriptTask : public NSObject {
    MAC_OBJECT(NSUserAppleScriptTask)
public:
    using CompletionHandler = std::function<void(NSAppleEventDescriptor::Descriptor result, std::shared_ptr<NSError> error)>;

    // Failable: a missing file (NSFileReadNoSuchFileError) or one outside the scripts folder
    // (NSFileReadNoPermissionError) gives nothing and the error. Making a task only records the
    // file: nothing of it is read or run yet.
    static std::shared_ptr<NSUserAppleScriptTask> make(const URL& url, std::shared_ptr<NSError>* error);

    const URL& scriptURL() const { return url_; }
    // On a global queue: loads the script as the file is now (a file that is no compiled script
    // fails here) and runs the handler the event names, or the run handler without an event; the
    // completion runs there too, with the result or the error.
    void executeWithAppleEvent(const NSAppleEventDescriptor::Descriptor& event, CompletionHandler handler) const;

private:
    explicit NSUserAppleScriptTask(URL url) : url_(std::move(url)) {}
    URL url_;
};

}  // namespace mac
