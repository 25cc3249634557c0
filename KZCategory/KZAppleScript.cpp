#include "KZAppleScript.h"

#include <cmath>
#include <limits>

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "Dispatch/DispatchQueue.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "KZHud/KZHud.h"
#include "KZKit/AppEnvironment.h"
#include "KZKit/KZResources.h"
#include "KZKit/PrintLine.h"
#include "OSAKit/NSAppleScript.h"
#include "OSAKit/NSUserAppleScriptTask.h"
#include "ObjC/SharedInstance.h"

namespace kz {

using namespace mac;
using Descriptor = NSAppleEventDescriptor::Descriptor;

MAC_OBJECT_IMPL(KZAppleScript, NSObject)

namespace {

constexpr const char* kExtension = ".scpt";
constexpr double kToastSeconds = 1.0;

// A name that stays inside the folder it is looked up in: not empty, no separator, no "..".
bool isPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

std::shared_ptr<NSError> invalidNameError(const std::string& name) {
    return NSError::make(NSCocoaErrorDomain, NSFileReadInvalidFileNameError,
                         Dictionary{{NSLocalizedDescriptionKey, "The script name \u201C" + name + "\u201D is not a plain file name."}});
}

void showToast(bool success, const std::string& key) {
    auto window = NSApplication::shared()->keyWindow();
    if (success)
        KZHud::showSuccess(KZAppleScript::scriptText(key), window, kToastSeconds, nullptr);
    else
        KZHud::showError(KZAppleScript::scriptText(key), window, kToastSeconds, nullptr);
}

// Every alert of the runner is of the warning style.
NSModalResponse runAlert(const std::string& informativeKey, const std::vector<std::string>& buttonKeys) {
    auto alert = NSAlert::make();
    alert->setAlertStyle(NSAlertStyleWarning);
    alert->setMessageText(KZAppleScript::scriptText("Kind tips"));
    alert->setInformativeText(KZAppleScript::scriptText(informativeKey));
    for (const auto& key : buttonKeys) alert->addButtonWithTitle(KZAppleScript::scriptText(key));
    return alert->runModal();
}

bool confirmInstall() {
    return runAlert("Install first", {"Install", "Cancel"}) == NSAlertFirstButtonReturn;
}

// A number as the script receives it: an integer when its whole part fits 32 bits (truth values as
// 0 and 1, fractions cut toward zero), else a real, so no value is cut to a wrong one.
Descriptor numberDescriptor(const Value& number) {
    if (number.isBool()) return NSAppleEventDescriptor::descriptorWithInt32(number.boolValue() ? 1 : 0);
    if (auto whole = number.exactly<std::int32_t>()) return NSAppleEventDescriptor::descriptorWithInt32(*whole);
    double value = number.exactly<double>().value_or(0);
    double truncated = std::trunc(value);
    if (std::isfinite(truncated) && truncated >= std::numeric_limits<std::int32_t>::min() && truncated <= std::numeric_limits<std::int32_t>::max())
        return NSAppleEventDescriptor::descriptorWithInt32(static_cast<std::int32_t>(truncated));
    return NSAppleEventDescriptor::descriptorWithDouble(value);
}

// One argument; an unsupported one becomes the missing value so later ones keep their positions.
Descriptor argumentDescriptor(const Value& argument) {
    if (const std::string* text = argument.string()) return NSAppleEventDescriptor::descriptorWithString(*text);
    if (argument.isNumber()) return numberDescriptor(argument);
    if (const Date* date = argument.date()) return NSAppleEventDescriptor::descriptorWithDate(*date);
    if (const URL* url = argument.url()) return NSAppleEventDescriptor::descriptorWithFileURL(*url);
    return NSAppleEventDescriptor::descriptorWithTypeCode(cMissingValue);
}

// The error information of a failed load or run as an error value, its message as the description.
std::shared_ptr<NSError> errorFromInfo(const std::optional<Dictionary>& info) {
    if (!info) return nullptr;
    Dictionary details = *info;
    const Value& message = (*info)[NSAppleScriptErrorMessage];
    if (message.isString()) details.set(NSLocalizedDescriptionKey, *message.string());
    const Value& number = (*info)[NSAppleScriptErrorNumber];
    return NSError::make(NSOSStatusErrorDomain, number.isNumber() ? number.integerValue() : 0, std::move(details));
}

void complete(const KZAppleScript::CompletionHandler& completion, Descriptor result, std::shared_ptr<NSError> error) {
    if (!completion) return;
    DispatchQueue::main().async([completion, result = std::move(result), error = std::move(error)] { completion(result, error); });
}

// Copies one script from the bundle into the folder: to a hidden temporary name first, which then
// takes the old copy's place in one rename, so a failed copy leaves the installed script working.
bool installOne(const std::string& name, const std::string& folder) {
    auto fail = [&](const std::string& reason) {
        PrintLine("Failed to copy " + name + ": " + reason);
        return false;
    };
    if (!isPlainName(name)) return fail(invalidNameError(name)->localizedDescription());
    auto resource = NSBundle::main()->pathForResource(name);
    if (!resource) return fail("The file \u201C" + name + "\u201D is not in the application\u2019s bundle.");
    auto files = NSFileManager::defaultManager();
    std::string destination = folder + "/" + name;
    std::string temporary = folder + "/." + name + ".installing";
    files->removeItemAtPath(temporary);
    std::shared_ptr<NSError> error;
    if (!files->copyItemAtPath(*resource, temporary, &error) || !files->replaceItemAtPath(destination, temporary, &error)) {
        files->removeItemAtPath(temporary);
        return fail(error ? error->localizedDescription() : std::string("unknown error"));
    }
    return true;
}

// The folder panel, its answer and the copies; `done` hears the outcome unless the user gives up
// at the wrong-folder alert.
void installFromPanel(const URL& folder, const std::vector<std::string>& names, KZAppleScript::InstallHandler done) {
    auto panel = NSOpenPanel::openPanel();
    panel->setDirectoryURL(folder);
    panel->setCanChooseDirectories(true);
    panel->setCanChooseFiles(false);
    panel->setPrompt(KZAppleScript::scriptText("Install script"));
    panel->setMessage(KZAppleScript::scriptText("Install script in current folder"));
    panel->setDelegate(KZAppleScript::shared());
    panel->begin([panel, folder, names, done = std::move(done)](NSModalResponse response) {
        if (response != NSModalResponseOK) {
            PrintLine("User cancel install scripts");
            if (done) done(false);
            return;
        }
        auto chosen = panel->url();
        if (!chosen || chosen->path() != folder.path()) {
            KZAppleScript::showInstallErrorPathAlert(names, done);
            return;
        }
        bool succeeded = true;
        for (const auto& name : names) succeeded = installOne(name, folder.path()) && succeeded;
        if (done) done(succeeded);
    });
}

// Installing after the confirmation: the folder, the panel, then the result toast before the handler.
void installConfirmed(const std::vector<std::string>& names, KZAppleScript::InstallHandler handler) {
    auto folder = KZAppleScript::getScriptLocalURL();
    if (!folder) {
        showToast(false, "Install failed");
        if (handler) handler(false);
        return;
    }
    installFromPanel(*folder, names, [handler = std::move(handler)](bool succeeded) {
        showToast(succeeded, succeeded ? "Install succeed" : "Install failed");
        if (handler) handler(succeeded);
    });
}

void runInstalled(const std::string& name, const Descriptor& event, KZAppleScript::CompletionHandler completion) {
    auto folder = KZAppleScript::getScriptLocalURL();
    if (!folder || !KZAppleScript::scriptFileHasInstalled(name)) {
        if (!confirmInstall()) return;
        installConfirmed({name}, [name, event, completion = std::move(completion)](bool succeeded) {
            if (succeeded) runInstalled(name, event, completion);
        });
        return;
    }
    std::shared_ptr<NSError> error;
    auto task = NSUserAppleScriptTask::make(folder->appendingPathComponent(name), &error);
    if (!task) {
        showToast(false, "Script task creation failed");
        PrintLine("Create apple script task error: " + (error ? error->localizedDescription() : std::string()));
        return;
    }
    task->executeWithAppleEvent(event, [completion = std::move(completion)](Descriptor result, std::shared_ptr<NSError> error) {
        complete(completion, std::move(result), std::move(error));
    });
}

void runFromBundle(const std::string& name, const std::optional<std::string>& handler, const std::optional<Array>& arguments,
                   KZAppleScript::CompletionHandler completion) {
    auto path = NSBundle::main()->pathForResource(name);
    if (!path) {
        complete(completion, nullptr, nullptr);
        return;
    }
    DispatchQueue::global().async([url = URL::fileURL(*path), handler, arguments, completion = std::move(completion)] {
        std::optional<Dictionary> errorInfo;
        auto script = NSAppleScript::make(url, &errorInfo);
        auto event = handler ? KZAppleScript::appleEventForHandler(*handler, arguments.value_or(Array{})) : nullptr;
        if (!script || !event) {
            complete(completion, nullptr, errorFromInfo(errorInfo));
            return;
        }
        auto result = script->executeAppleEvent(event, &errorInfo);
        complete(completion, result, result ? nullptr : errorFromInfo(errorInfo));
    });
}

}  // namespace

std::shared_ptr<KZAppleScript> KZAppleScript::shared() {
    static const SharedInstance<KZAppleScript> instance([] { return alloc<KZAppleScript>(); });
    return instance.get();
}

std::string KZAppleScript::scriptText(const std::string& key) { return KitLocalizedString(key, "KZAppleScript"); }

std::optional<URL> KZAppleScript::getScriptLocalURL() {
    std::shared_ptr<NSError> error;
    auto folder = NSFileManager::defaultManager()->URLForDirectory(NSApplicationScriptsDirectory, NSUserDomainMask, true, &error);
    if (!folder) PrintLine(std::string("获取脚本安装路径失败：") + (error ? error->localizedDescription() : std::string()));
    return folder;
}

bool KZAppleScript::scriptFileHasInstalled(const std::string& fileName) {
    if (!isPlainName(fileName)) return false;
    auto folder = getScriptLocalURL();
    bool isDirectory = false;
    return folder && NSFileManager::defaultManager()->fileExistsAtPath(folder->path() + "/" + fileName, &isDirectory) && !isDirectory;
}

Descriptor KZAppleScript::appleEventForHandler(const std::string& handler, const Array& parameters) {
    if (handler.empty()) return nullptr;
    // The current process: high word 0, low word kCurrentProcess (2).
    auto target = NSAppleEventDescriptor::descriptorWithDescriptorType(typeProcessSerialNumber, Data{0, 0, 0, 0, 2, 0, 0, 0});
    auto event = NSAppleEventDescriptor::appleEventWithEventClass(kASAppleScriptSuite, kASSubroutineEvent, target, kAutoGenerateReturnID,
                                                                  kAnyTransactionID);
    event->setParamDescriptor(NSAppleEventDescriptor::descriptorWithString(handler), keyASSubroutineName);
    auto list = NSAppleEventDescriptor::listDescriptor();
    for (std::size_t i = 0; i < parameters.size(); ++i) list->insertDescriptor(argumentDescriptor(parameters[i]), static_cast<std::int64_t>(i + 1));
    event->setParamDescriptor(list, keyDirectObject);
    return event;
}

void KZAppleScript::executeScript(const std::string& fileName, const std::optional<std::string>& funcfile,
                                  const std::optional<Array>& arguments, CompletionHandler completionHandler) {
    std::string name = fileName;
    if (name.size() < 5 || name.compare(name.size() - 5, 5, kExtension) != 0) name += kExtension;
    if (!isPlainName(fileName)) {
        PrintLine(invalidNameError(fileName)->localizedDescription());
        complete(completionHandler, nullptr, invalidNameError(fileName));
        return;
    }
    if (!AppIsSanbox()) {
        runFromBundle(name, funcfile, arguments, std::move(completionHandler));
        return;
    }
    auto event = funcfile ? appleEventForHandler(*funcfile, arguments.value_or(Array{})) : nullptr;
    runInstalled(name, event, std::move(completionHandler));
}

void KZAppleScript::installScript(const std::string& name, InstallHandler handler) { installScripts({name}, std::move(handler)); }

void KZAppleScript::installScripts(const std::vector<std::string>& names, InstallHandler handler) {
    if (names.empty()) {
        if (handler) handler(false);
        return;
    }
    if (!confirmInstall()) return;
    installConfirmed(names, std::move(handler));
}

void KZAppleScript::beginInstallScript(const std::string& name, InstallHandler handler) {
    beginInstallScripts({name}, std::move(handler));
}

void KZAppleScript::beginInstallScripts(const std::vector<std::string>& names, InstallHandler handler) {
    auto folder = getScriptLocalURL();
    if (!folder) {
        if (handler) handler(false);
        return;
    }
    installFromPanel(*folder, names, std::move(handler));
}

void KZAppleScript::showInstallErrorPathAlert(const std::vector<std::string>& names, InstallHandler completion) {
    if (runAlert("Install error path", {"Reselect", "Cancel"}) == NSAlertFirstButtonReturn)
        beginInstallScripts(names, std::move(completion));
}

bool KZAppleScript::panelShouldEnableURL(const std::shared_ptr<NSOpenPanel>&, const URL& url) {
    auto folder = getScriptLocalURL();
    return folder && url.path() == folder->path();
}

}  // namespace kz
