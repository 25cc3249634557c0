#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "OSAKit/CompiledScript.h"
#include "OSAKit/NSAppleEventDescriptor.h"
#include "Sim/Machine.h"

namespace mac::test {

// A FIFO named like a script, with a writer that waits for a reader and leaves at once, so that a
// reader that waits for a writer is not left waiting. Gone, it lets the writer go.
class ScriptFifo {
public:
    explicit ScriptFifo(const std::string& macPath) : host_(sim::Machine::shared().hostPath(macPath)) {
        std::filesystem::create_directories(std::filesystem::path(host_).parent_path());
        made_ = mkfifo(host_.c_str(), 0644) == 0;
        if (made_) writer_ = std::thread([host = host_] { close(open(host.c_str(), O_WRONLY)); });
    }
    ~ScriptFifo() {
        if (!made_) return;
        close(open(host_.c_str(), O_RDONLY | O_NONBLOCK));
        writer_.join();
    }
    bool made() const { return made_; }

private:
    std::string host_;
    bool made_ = false;
    std::thread writer_;
};

// Writes a compiled script (signature line, then the body) at a Mac path on the machine.
inline void writeScript(const std::string& macPath, const std::string& body) {
    std::string host = sim::Machine::shared().hostPath(macPath);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host) << CompiledScript::signature << "\n" << body << "\n";
}

// The subroutine event the kit's runner sends: the handler's name and a list of arguments, aimed
// at the current process.
inline NSAppleEventDescriptor::Descriptor subroutineEvent(const std::string& handler,
                                                          const std::vector<NSAppleEventDescriptor::Descriptor>& arguments) {
    auto target = NSAppleEventDescriptor::descriptorWithDescriptorType(typeProcessSerialNumber, Data{0, 0, 0, 0, 2, 0, 0, 0});
    auto event = NSAppleEventDescriptor::appleEventWithEventClass(kASAppleScriptSuite, kASSubroutineEvent, target, kAutoGenerateReturnID,
                                                                  kAnyTransactionID);
    event->setParamDescriptor(NSAppleEventDescriptor::descriptorWithString(handler), keyASSubroutineName);
    auto list = NSAppleEventDescriptor::listDescriptor();
    for (std::size_t i = 0; i < arguments.size(); ++i) list->insertDescriptor(arguments[i], static_cast<std::int64_t>(i + 1));
    event->setParamDescriptor(list, keyDirectObject);
    return event;
}

}  // namespace mac::test
