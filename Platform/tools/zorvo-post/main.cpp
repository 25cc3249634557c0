// zorvo-post: posts a distributed notification, or waits for one (and answers it), so that a person or
// a test can drive a running tool from outside.
//
//   zorvo-post NAME [--repeat N] [USERINFO]          post NAME (N times, one after another)
//   zorvo-post --wait NAME [--timeout S]             print the first NAME that arrives
//   zorvo-post --answer NAME [--timeout S] [USERINFO]
//                                                    on the first NAME, answer NAME__KZ__callback
//
// USERINFO is either --plist TEXT (an XML property list; a non-dictionary is sent as it is),
// --plist-file FILE (the file's text sent as it is, unchecked, as any process on the bus may send it)
// or key=value pairs (text values). Once listening, the waiting modes print "listening NAME"; on arrival
// they print "received NAME from PID", then "userInfo none" or "userInfo" followed by the XML.
// Exit status: 0 done, 1 timed out, 2 bad arguments or no session bus.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/DistributedTransport.h"
#include "Foundation/PropertyList.h"

namespace {

constexpr const char* kAnswerSuffix = "__KZ__callback";

struct Options {
    enum class Mode { post, wait, answer } mode = Mode::post;
    std::string name;
    mac::Value userInfo;
    std::string encodedUserInfo;  // sent as it is
    double timeout = 10;
    long repeat = 1;
};

int usage(const std::string& problem) {
    std::cerr << "zorvo-post: " << problem << "\n"
              << "usage: zorvo-post [--wait|--answer] NAME [--timeout S | --repeat N] [--plist XML | --plist-file FILE | key=value ...]\n";
    return 2;
}

std::optional<std::string> parse(int argc, char** argv, Options& options) {
    std::vector<std::string> args(argv + 1, argv + argc);
    mac::Dictionary pairs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool hasNext = i + 1 < args.size();
        if (arg == "--wait" || arg == "--answer") {
            options.mode = arg == "--wait" ? Options::Mode::wait : Options::Mode::answer;
        } else if (arg == "--timeout" && hasNext) {
            char* end = nullptr;
            options.timeout = std::strtod(args[++i].c_str(), &end);
            if (!end || *end || options.timeout <= 0) return "bad timeout";
        } else if (arg == "--repeat" && hasNext) {
            char* end = nullptr;
            options.repeat = std::strtol(args[++i].c_str(), &end, 10);
            if (!end || *end || options.repeat < 1) return "bad repeat count";
        } else if (arg == "--plist" && hasNext) {
            auto value = mac::PropertyList::parse(args[++i]);
            if (!value) return "the user info is not a property list";
            options.userInfo = *value;
        } else if (arg == "--plist-file" && hasNext) {
            auto text = mac::ReadHostFile(args[++i]);
            if (!text) return "the file " + args[i] + " cannot be read";
            options.encodedUserInfo = *text;
        } else if (arg.find('=') != std::string::npos && !options.name.empty()) {
            auto split = arg.find('=');
            pairs.set(arg.substr(0, split), arg.substr(split + 1));
        } else if (options.name.empty() && !arg.empty() && arg.rfind("--", 0) != 0) {
            options.name = arg;
        } else {
            return "unexpected argument \"" + arg + "\"";
        }
    }
    if (options.name.empty()) return "no notification name";
    int given = !options.userInfo.isNull() + !options.encodedUserInfo.empty() + !pairs.empty();
    if (given > 1) return "give the user info one way: --plist, --plist-file or pairs";
    if (!pairs.empty()) options.userInfo = pairs;
    if (options.mode == Options::Mode::wait && given > 0) return "--wait takes no user info";
    if (options.mode != Options::Mode::post && options.repeat != 1) return "only a post repeats";
    return std::nullopt;
}

void print(const mac::DistributedMessage& message) {
    std::cout << "received " << message.name << " from " << message.senderPid << "\n";
    mac::Value userInfo = message.readUserInfo();
    auto xml = userInfo.isNull() ? std::nullopt : mac::PropertyList::serialize(userInfo);
    if (xml)
        std::cout << "userInfo\n" << std::string(xml->begin(), xml->end());
    else
        std::cout << "userInfo none\n";
    std::cout.flush();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto problem = parse(argc, argv, options)) return usage(*problem);

    auto& transport = mac::DistributedTransport::shared();
    if (!transport.isOnBus()) {
        std::cerr << "zorvo-post: no session bus (DBUS_SESSION_BUS_ADDRESS)\n";
        return 2;
    }
    if (options.mode == Options::Mode::post) {
        for (long i = 0; i < options.repeat; ++i)
            transport.post({options.name, std::nullopt, options.userInfo, 0, options.encodedUserInfo});
        transport.waitUntilRouted();
        return 0;
    }

    std::optional<mac::DistributedMessage> arrived;
    transport.addListener(
        [&](const mac::DistributedMessage& message) {
            if (arrived || message.name != options.name) return;
            arrived = message;
            mac::RunLoop::main().stop();
        },
        [&](const std::string& name, const std::optional<std::string>&) { return name == options.name; });
    std::cout << "listening " << options.name << std::endl;
    // Asleep on the bus connection until a notice comes or the time is up.
    mac::RunLoop::main().runMode(mac::RunLoopDefaultMode, mac::Clock::monotonic() + options.timeout);
    if (!arrived) {
        std::cerr << "zorvo-post: no " << options.name << " within " << options.timeout << " s\n";
        return 1;
    }
    print(*arrived);
    if (options.mode == Options::Mode::answer) {
        std::string answer = options.name + kAnswerSuffix;
        transport.post({answer, std::nullopt, options.userInfo, 0, options.encodedUserInfo});
        transport.waitUntilRouted();
        std::cout << "answered " << answer << std::endl;
    }
    return 0;
}
