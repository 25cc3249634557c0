#include "Testing/ZorvoPost.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "Foundation/PropertyList.h"
#include "Testing/MachineTest.h"

namespace mac::test {

bool ZorvoPost::busAvailable() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

ZorvoPost::ZorvoPost(const std::vector<std::string>& arguments) : child_(BuildFolder() + "/tools/zorvo-post", arguments) {}

std::unique_ptr<ZorvoPost> ZorvoPost::start(const std::vector<std::string>& arguments) {
    std::unique_ptr<ZorvoPost> post(new ZorvoPost(arguments));
    return post->child_.started() ? std::move(post) : nullptr;
}

ZorvoPost::~ZorvoPost() = default;

const std::string& ZorvoPost::output() { return child_.output(); }

bool ZorvoPost::waitForOutput(const std::string& text, double realTimeoutSeconds) {
    return child_.waitForOutput(text, realTimeoutSeconds);
}

int ZorvoPost::finish() { return child_.waitForExit(20).value_or(-1); }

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
