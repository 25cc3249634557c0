#include "OSAKit/NSUserAppleScriptTask.h"

#include <filesystem>

#include "Dispatch/DispatchQueue.h"
#include "Foundation/NSFileManager.h"
#include "Sim/Machine.h"

namespace fs = std::filesystem;

namespace mac {

MAC_OBJECT_IMPL(NSUserAppleScriptTask, NSObject)

namespace {
std::shared_ptr<NSError> fileError(std::int64_t code, const std::string& path, const std::string& description) {
    return NSError::make(NSCocoaErrorDomain, code, Dictionary{{NSLocalizedDescriptionKey, description}, {"NSFilePath", path}});
}

// Whether the file lies inside the folder once links and ".." are resolved.
bool isInside(const std::string& macFile, const std::string& macFolder) {
    auto& machine = sim::Machine::shared();
    std::error_code ec;
    fs::path file = fs::canonical(machine.hostPath(macFile), ec);
    if (ec) return false;
    fs::path folder = fs::canonical(machine.hostPath(macFolder), ec);
    if (ec) return false;
    auto relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}
}  // namespace

std::shared_ptr<NSUserAppleScriptTask> NSUserAppleScriptTask::make(const URL& url, std::shared_ptr<NSError>* error) {
    std::string path = url.path();
    std::string name = fs::path(path).filename().string();
    if (!url.isFileURL() || !NSFileManager::defaultManager()->fileExistsAtPath(path)) {
        if (error) *error = fileError(NSFileReadNoSuchFileError, path, "The file \u201C" + name + "\u201D couldn\u2019t be opened because there is no such file.");
        return nullptr;
    }
    auto folder = NSFileManager::defaultManager()->URLForDirectory(NSApplicationScriptsDirectory, NSUserDomainMask, false, nullptr);
    if (!folder || !isInside(path, folder->path())) {
        if (error)
            *error = fileError(NSFileReadNoPermissionError, path,
                               "The file \u201C" + name + "\u201D couldn\u2019t be opened because you don\u2019t have permission to view it.");
        return nullptr;
    }
    return alloc<NSUserAppleScriptTask>(url);
}

void NSUserAppleScriptTask::executeWithAppleEvent(const NSAppleEventDescriptor::Descriptor& event, CompletionHandler handler) const {
    DispatchQueue::global().async([path = url_.path(), event, handler = std::move(handler)] {
        CompiledScript::Failure failure;
        auto script = CompiledScript::load(path, &failure);
        auto result = script ? script->handle(event, &failure) : nullptr;
        if (handler) handler(result, result ? nullptr : CompiledScript::error(failure));
    });
}

}  // namespace mac
