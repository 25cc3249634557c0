#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSOpenPanel.h"
#include "Foundation/NSError.h"
#include "OSAKit/NSAppleEventDescriptor.h"
#include "ObjC/NSObject.h"
#include "ObjC/URL.h"
#include "ObjC/Value.h"

namespace kz {

// Calls a handler of a compiled script that ships in the main bundle. Outside the sandbox the
// script runs from the bundle, in this process, on a global queue; inside it a script may only run
// from the user's scripts folder of the application, so it is installed there first, through a
// folder panel the user confirms. Alerts, panels, toasts and completions run on the main thread.
// The one instance only serves as the install panels' delegate.
class KZAppleScript : public mac::NSObject, public mac::NSOpenSavePanelDelegate {
    MAC_OBJECT(KZAppleScript)
public:
    using CompletionHandler = std::function<void(mac::NSAppleEventDescriptor::Descriptor result, std::shared_ptr<mac::NSError> error)>;
    using InstallHandler = std::function<void(bool)>;

    static std::shared_ptr<KZAppleScript> shared();

    // The user's scripts folder of the application, made when missing; absent (and printed) on an error.
    static std::optional<mac::URL> getScriptLocalURL();
    // A file of exactly that name lies in the scripts folder.
    static bool scriptFileHasInstalled(const std::string& fileName);
    // Runs the handler (none or empty: the sandboxed task runs the script's run handler) of the
    // script (".scpt" appended unless the name ends with it) with the arguments; the completion
    // hears the result and the error on the main queue.
    static void executeScript(const std::string& fileName, const std::optional<std::string>& funcfile,
                              const std::optional<mac::Array>& arguments, CompletionHandler completionHandler);
    // With the confirmation alert and a result toast.
    static void installScript(const std::string& name, InstallHandler handler);
    static void installScripts(const std::vector<std::string>& names, InstallHandler handler);
    // Straight to the folder panel, without confirmation or toast.
    static void beginInstallScript(const std::string& name, InstallHandler handler);
    static void beginInstallScripts(const std::vector<std::string>& names, InstallHandler handler);
    // The user chose another folder than the scripts folder: reselect or give up.
    static void showInstallErrorPathAlert(const std::vector<std::string>& names, InstallHandler completion);

    // The subroutine event calling the handler with the arguments at their positions; none without
    // a handler name.
    static mac::NSAppleEventDescriptor::Descriptor appleEventForHandler(const std::string& handler, const mac::Array& parameters);
    // A text of the strings table "KZAppleScript"; the key when it has none.
    static std::string scriptText(const std::string& key);

    // panel:shouldEnableURL: only the scripts folder can be chosen.
    bool panelShouldEnableURL(const std::shared_ptr<mac::NSOpenPanel>& panel, const mac::URL& url) override;

private:
    KZAppleScript() = default;
};

}  // namespace kz
