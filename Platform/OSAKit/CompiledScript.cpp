#include "OSAKit/CompiledScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <sstream>

#include "Foundation/NSFileManager.h"
#include "Foundation/Process.h"
#include "OSAKit/NSAppleScript.h"
#include "Sim/Machine.h"

namespace mac {

namespace {

// The shells read the body from their standard input, the file as it was checked when it was
// opened (a regular file of bounded size), through a descriptor of their own, so that whatever takes
// its name meanwhile is never read; the body and the handler then read their input from /dev/null.
// The shell starts without profile, rc files or inherited functions, so every function it lists
// comes from the script.
const char* const kLister = "exec 3<&0 </dev/null; . /dev/fd/3 >/dev/null || exit 1; declare -F";
// Loads the body (its own output is not the result) and calls the handler with the arguments.
// The handler is looked up again after loading, so a file changed since it was listed cannot make
// the name reach a command or a builtin.
const char* const kCaller =
    "exec 3<&0 </dev/null; . /dev/fd/3 >&2 || exit 1; exec 3<&-; handler=$1; shift; "
    "declare -F -- \"$handler\" >/dev/null || { echo \"The script no longer defines \\\"$handler\\\".\" >&2; exit 1; }; "
    "\"$handler\" \"$@\"";

struct Ran {
    std::optional<std::string> launchError;
    int status = 0;
    std::string output, errors;  // what the pipes kept, a last line saying what they dropped
};

Ran runShell(const char* program, const std::shared_ptr<FileHandle>& body, std::vector<std::string> arguments) {
    auto& machine = sim::Machine::shared();
    auto process = Process::make();
    process->setLaunchPath("/bin/bash");
    arguments.insert(arguments.begin(), {"--noprofile", "--norc", "-c", program, "osa-script"});
    process->setArguments(std::move(arguments));
    process->setEnvironment(Process::Environment{{"PATH", "/usr/bin:/bin"}, {"HOME", machine.hostPath(NSHomeDirectory())}, {"LANG", "C.UTF-8"}});
    process->setStandardInput(body);
    auto output = Pipe::make(), errors = Pipe::make();
    process->setStandardOutput(output);
    process->setStandardError(errors);
    Ran ran;
    std::string error;
    if (!process->run(&error)) {
        ran.launchError = error;
        return ran;
    }
    ran.output = KeptOutputText(output->readDataToEndOfFile(), output->droppedByteCount());
    ran.errors = KeptOutputText(errors->readDataToEndOfFile(), errors->droppedByteCount());
    process->waitUntilExit();
    ran.status = process->terminationStatus();
    return ran;
}

std::string withoutFinalLineEnd(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void fail(CompiledScript::Failure* failure, std::int64_t number, std::string message) {
    if (failure) *failure = {number, std::move(message)};
}

// An argument as its text, the way AppleScript coerces it to text.
std::optional<std::string> argumentText(const NSAppleEventDescriptor& item) {
    switch (item.descriptorType()) {
        case typeUnicodeText: return item.stringValue();
        case typeSInt32: return std::to_string(item.int32Value());
        case typeBoolean: return item.booleanValue() ? "true" : "false";
        case typeIEEE64BitFloatingPoint: {
            char buffer[32];
            auto end = std::to_chars(buffer, buffer + sizeof buffer, item.doubleValue()).ptr;
            return std::string(buffer, end);
        }
        case typeLongDateTime: {
            auto date = item.dateValue();
            if (!date) return std::nullopt;
            auto seconds = static_cast<std::time_t>(date->timeIntervalSince1970());
            std::tm utc{};
            gmtime_r(&seconds, &utc);
            char buffer[32];
            std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
            return std::string(buffer);
        }
        case typeFileURL: {
            auto url = item.fileURLValue();
            return url ? std::optional<std::string>(url->path()) : std::nullopt;
        }
        case typeType:
            if (item.typeCodeValue() == cMissingValue) return "missing value";
            return std::nullopt;
        case typeNull: return "";
        default: return std::nullopt;
    }
}

}  // namespace

std::shared_ptr<FileHandle> CompiledScript::open(const std::string& macPath, Failure* failure) {
    // Opening never waits for a writer (a FIFO in the script's place), and only a regular file of
    // bounded size counts.
    int descriptor = ::open(sim::Machine::shared().hostPath(macPath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        fail(failure, fileNotFound, "The script file could not be found.");
        return nullptr;
    }
    auto file = FileHandle::make(descriptor);
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        fail(failure, notACompiledScript, "The file is not a compiled script: it is no regular file.");
        return nullptr;
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxBytes) {
        fail(failure, notACompiledScript, "The file is not a compiled script: it is larger than " + std::to_string(kMaxBytes >> 20) + " MiB.");
        return nullptr;
    }
    const std::string header = std::string(signature) + "\n";
    std::string first(header.size(), '\0');
    ssize_t got = pread(descriptor, first.data(), first.size(), 0);
    first.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (first != header && first != signature) {
        fail(failure, notACompiledScript, "The file is not a compiled script.");
        return nullptr;
    }
    return file;
}

std::optional<CompiledScript> CompiledScript::load(const std::string& macPath, Failure* failure) {
    auto body = open(macPath, failure);
    if (!body) return std::nullopt;
    Ran listed = runShell(kLister, body, {});
    if (listed.launchError || listed.status != 0) {
        fail(failure, generalError, listed.errors.empty() ? "The script could not be loaded." : withoutFinalLineEnd(listed.errors));
        return std::nullopt;
    }
    std::vector<std::string> handlers;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("declare -f ", 0) == 0) handlers.push_back(line.substr(11));
    return CompiledScript(macPath, std::move(handlers));
}

NSAppleEventDescriptor::Descriptor CompiledScript::handle(const NSAppleEventDescriptor::Descriptor& event, Failure* failure) const {
    if (!event) return call("run", {}, failure);
    auto name = event->paramDescriptorForKeyword(keyASSubroutineName);
    auto handler = name ? name->stringValue() : std::nullopt;
    if (event->eventClass() != kASAppleScriptSuite || event->eventID() != kASSubroutineEvent || !handler) {
        fail(failure, eventNotHandled, "The script doesn\u2019t understand this event.");
        return nullptr;
    }
    std::vector<std::string> arguments;
    if (auto direct = event->paramDescriptorForKeyword(keyDirectObject)) {
        std::vector<NSAppleEventDescriptor::Descriptor> items;
        if (direct->descriptorType() == typeAEList)
            for (std::int64_t i = 1; i <= direct->numberOfItems(); ++i) items.push_back(direct->descriptorAtIndex(i));
        else
            items.push_back(direct);
        for (const auto& item : items) {
            auto text = argumentText(*item);
            if (!text) {
                fail(failure, coercionFailed, "Can\u2019t make some data into the expected type.");
                return nullptr;
            }
            arguments.push_back(*text);
        }
    }
    return call(*handler, arguments, failure);
}

NSAppleEventDescriptor::Descriptor CompiledScript::call(const std::string& handler, const std::vector<std::string>& arguments,
                                                        Failure* failure) const {
    if (std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end()) {
        fail(failure, eventNotHandled, "\u00ABscript\u00BB doesn\u2019t understand the \u201C" + handler + "\u201D message.");
        return nullptr;
    }
    auto body = open(path_, failure);
    if (!body) return nullptr;
    std::vector<std::string> argv{handler};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Ran ran = runShell(kCaller, body, std::move(argv));
    if (ran.launchError) {
        fail(failure, generalError, "The script could not be run: " + *ran.launchError);
        return nullptr;
    }
    if (ran.status != 0) {
        std::string message = withoutFinalLineEnd(ran.errors);
        if (message.empty()) message = "The handler \u201C" + handler + "\u201D failed with status " + std::to_string(ran.status) + ".";
        fail(failure, ran.status, message);
        return nullptr;
    }
    std::string result = withoutFinalLineEnd(ran.output);
    return result.empty() ? NSAppleEventDescriptor::nullDescriptor() : NSAppleEventDescriptor::descriptorWithString(result);
}

Dictionary CompiledScript::errorInfo(const Failure& failure) {
    return Dictionary{{NSAppleScriptErrorMessage, failure.message},
                      {NSAppleScriptErrorBriefMessage, failure.message},
                      {NSAppleScriptErrorNumber, failure.number}};
}

std::shared_ptr<NSError> CompiledScript::error(const Failure& failure) {
    Dictionary info = errorInfo(failure);
    info.set(NSLocalizedDescriptionKey, failure.message);
    return NSError::make(NSOSStatusErrorDomain, failure.number, std::move(info));
}

}  // namespace mac
