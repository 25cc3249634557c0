#include "Testing/ZorvoPost.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "Foundation/PropertyList.h"
#include "Foundation/RunLoop.h"
#include "Testing/MachineTest.h"

extern char** environ;

namespace mac::test {

bool ZorvoPost::busAvailable() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

std::unique_ptr<ZorvoPost> ZorvoPost::start(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
    std::string program = BuildFolder() + "/tools/zorvo-post";
    std::vector<char*> argv{program.data()};
    std::vector<std::string> copies(arguments);
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return nullptr;
    }
    fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<ZorvoPost>(new ZorvoPost(pid, pipeFds[0]));
}

ZorvoPost::~ZorvoPost() {
    if (!finished_) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    close(output_);
}

void ZorvoPost::readAvailable() {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) return;
        text_.append(buffer, static_cast<std::size_t>(n));
    }
}

const std::string& ZorvoPost::output() {
    readAvailable();
    return text_;
}

bool ZorvoPost::waitForOutput(const std::string& text, double realTimeoutSeconds) {
    return RunLoop::main().runUntil([&] { return output().find(text) != std::string::npos; }, realTimeoutSeconds);
}

int ZorvoPost::finish() {
    if (!finished_) {
        int status = 0;
        finished_ = waitpid(pid_, &status, 0) == pid_;
        status_ = finished_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    readAvailable();
    return status_;
}

Value ZorvoPost::receivedUserInfo() {
    const std::string& text = output();
    auto start = text.find("userInfo\n");
    auto end = text.find("</plist>", start);
    if (start == std::string::npos || end == std::string::npos) return {};
    start += std::string("userInfo\n").size();
    return PropertyList::parse(text.substr(start, end + std::string("</plist>").size() - start)).value_or(Value());
}

std::string UniqueName(const std::string& base) {
    static std::atomic<int> counter{0};
    return base + "." + std::to_string(getpid()) + "." + std::to_string(++counter);
}

}  // namespace mac::test
