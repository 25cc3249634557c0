#include "KZKit/Process.h"

#include "AppKit/NSApplication.h"
#include "AppKit/NSWorkspace.h"
#include "Foundation/Process.h"
#include "Foundation/UnicodeText.h"
#include "KZKit/ChildRun.h"
#include "KZKit/KZRelaunch.h"
#include "KZLog.h"

namespace kz {

namespace {

// The message is made only while logging is on: it may hold megabytes of a child's output.
template <class Message>
void note(const Message& message, const char* function, int line) {
    if (KZ_LOG_RELEASE.load(std::memory_order_relaxed)) KZLog({message()}, KZLogStyle::default_(), __FILE__, function, line);
}

// The two command runners differ only in what they start and how their messages name it.
std::optional<std::string> runCommand(const std::string& executable, const std::vector<std::string>& arguments,
                                      const std::string& shown, const char* function) {
    ChildRun child = ChildRun::run(executable, arguments, ChildStreams::separatePipes);
    if (child.launchError) {
        note([&] { return "❌ " + shown + "' 发生错误: " + *child.launchError; }, function, __LINE__);
        return std::nullopt;
    }
    std::string output = TrimmedUTF8(child.output, child.outputDropped);
    if (child.status != 0) {
        note([&] { return "❌ " + shown + "' 执行失败: " + TrimmedUTF8(child.errorOutput, child.errorOutputDropped); }, function, __LINE__);
        return std::nullopt;
    }
    note([&] { return "✅ " + shown + "' 执行成功:\n" + output; }, function, __LINE__);
    return output;
}

}  // namespace

void RestartApp() {
    LaunchNewInstance();
    mac::NSApplication::shared()->terminate(nullptr);
}

bool OpenUrl(const std::string& link) {
    note([&] { return "Open url: " + link; }, "OpenUrl(_:)", __LINE__);
    auto url = mac::URL::make(link);
    return url && mac::NSWorkspace::shared()->openURL(*url);
}

bool OpenFilePath(const std::string& path) {
    ChildRun child = ChildRun::run("/usr/bin/open", {PathArgument(path)}, ChildStreams::sharedPipe);
    if (child.launchError) {
        note([&] { return "OpenFilePath: " + path + " run error: " + *child.launchError; }, "OpenFilePath(_:)", __LINE__);
        return false;
    }
    if (child.status == 0) return true;
    note(
        [&] {
            std::string output = mac::KeptOutputText(child.output, child.outputDropped);
            return "OpenFilePath: " + path + " error: " + (mac::IsValidUTF8(output) ? output : "Unknown");
        },
        "OpenFilePath(_:)", __LINE__);
    return false;
}

std::optional<std::string> ExecuteCMD(const std::string& commandLine, const std::optional<std::vector<std::string>>& argus) {
    std::vector<std::string> arguments{"-c", commandLine};
    if (argus) arguments.insert(arguments.end(), argus->begin(), argus->end());
    return runCommand("/bin/bash", arguments, "cmd '/bin/bash -c " + commandLine, "ExecuteCMD(_:argus:)");
}

std::optional<std::string> ExecuteCustomCMD(const std::string& path, const std::vector<std::string>& argus) {
    std::string shown = path;
    for (const auto& argument : argus) shown += " " + argument;
    return runCommand(path, argus, "custom cmd '" + shown, "ExecuteCustomCMD(_:argus:)");
}

}  // namespace kz
