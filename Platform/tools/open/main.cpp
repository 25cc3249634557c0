// The stand-in for macOS's "/usr/bin/open": opens application bundles by starting their executable
// as a new, detached process. Installed at "/usr/bin/open" inside a machine's root, it takes that
// root from its own location, so Mac paths given to it mean what they mean to the tool.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/PropertyList.h"
#include "ObjC/URL.h"
#include "Sim/Machine.h"
#include "Sim/StandInPrograms.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = "Usage: open [-n] [-g] <file or application bundle> ...\n";

bool fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return false;
}

// Starts the bundle's executable in a session of its own with nothing attached to our output, so
// whoever ran us never waits for the application.
bool launch(const std::string& bundlePath) {
    auto& machine = mac::sim::Machine::shared();
    auto info = mac::PropertyList::readFile(machine.hostPath(bundlePath + "/Contents/Info.plist"));
    auto name = info && info->dictionary() ? (*info->dictionary())["CFBundleExecutable"].string() : nullptr;
    std::string executable = name ? machine.hostPath(bundlePath + "/Contents/MacOS/" + *name) : std::string();
    if (executable.empty() || access(executable.c_str(), X_OK) != 0)
        return fail("LSOpenURLsWithRole() failed with error -10827 for the file " + bundlePath + ".");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string argv0 = bundlePath + "/Contents/MacOS/" + *name;
    char* argv[] = {argv0.data(), nullptr};
    pid_t pid = 0;
    int status = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (status != 0) return fail("LSOpenURLsWithRole() failed with error -10810 for the file " + bundlePath + ".");
    return true;
}

bool open(const std::string& argument) {
    std::string path = argument;
    if (argument.find("://") != std::string::npos) {
        auto url = mac::URL::make(argument);
        if (!url || !url->isFileURL()) return fail("No application knows how to open URL " + argument + ".");
        path = url->path();
    }
    if (path.empty() || path[0] != '/') path = (fs::current_path() / path).lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    std::error_code ec;
    if (!fs::exists(mac::sim::Machine::shared().hostPath(path), ec)) return fail("The file " + path + " does not exist.");
    return launch(path);
}

}  // namespace

int main(int argc, char** argv) {
    mac::sim::AdoptMachineFromOwnLocation();
    std::vector<std::string> targets;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // Every open starts a new instance here: the stand-in cannot see running applications.
        if (argument == "-n" || argument == "-g") continue;
        if (argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "open: invalid option -- %s\n%s", argument.c_str() + 1, kUsage);
            return 1;
        }
        targets.push_back(argument);
    }
    if (targets.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    bool opened = true;
    for (const auto& target : targets) opened = open(target) && opened;
    return opened ? 0 : 1;
}
