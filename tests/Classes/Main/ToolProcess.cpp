#include "Classes/Main/ToolProcess.h"


#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Foundation/JSONSerialization.h"
#include "Testing/MachineTest.h"

namespace zorvo::test {

std::string ToolProcess::executable() { return mac::test::BuildFolder() + "/ZorvoTool.app/Contents/MacOS/ZorvoTool"; }

ToolProcess::ToolProcess(const std::map<std::string, std::string>& environment)
    : recordFile_(environment.count("ZORVO_RECORD") ? environment.at("ZORVO_RECORD") : ""), child_(executable(), {}, environment) {}

ToolProcess::~ToolProcess() = default;

std::vector<std::string> ToolProcess::lines() {
    std::vector<std::string> complete;
    const std::string& text = child_.output();
    for (std::size_t start = 0, newline; (newline = text.find('\n', start)) != std::string::npos; start = newline + 1)
        complete.push_back(text.substr(start, newline - start));
    return complete;
}

std::vector<mac::Dictionary> ToolProcess::records() {
    std::vector<mac::Dictionary> records;
    std::ifstream in(recordFile_);
    for (std::string line; std::getline(in, line);) {
        auto record = mac::JSONSerialization::jsonObject(mac::Data(line.begin(), line.end()));
        if (record && record->dictionary()) records.push_back(*record->dictionary());
    }
    return records;
}

std::optional<mac::Dictionary> ToolProcess::findRecord(const std::string& event, int occurrence) {
    for (const auto& record : records())
        if (record["event"] == mac::Value(event) && --occurrence == 0) return record;
    return std::nullopt;
}

std::optional<mac::Dictionary> ToolProcess::waitForRecord(const std::string& event, int occurrence, double timeoutSeconds) {
    child_.waitFor([&] { return findRecord(event, occurrence) || child_.hasExited(); }, timeoutSeconds);
    return findRecord(event, occurrence);
}

std::optional<int> RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment, double timeoutSeconds) {
    mac::test::ChildProcess child(path, arguments, environment);
    if (!child.started()) return std::nullopt;
    return child.waitForExit(timeoutSeconds);
}

bool PostFromAnotherProcess(const std::string& busAddress, const std::string& name) {
    return RunProgram(mac::test::BuildFolder() + "/tools/zorvo-post", {name}, {{"DBUS_SESSION_BUS_ADDRESS", busAddress}}) == 0;
}

std::vector<pid_t> ToolInstancesWithRoot(const std::string& root) {
    std::error_code ec;
    auto tool = std::filesystem::canonical(ToolProcess::executable(), ec);
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path() / "exe", linkError) != tool) continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(in, variable, '\0');) {
            if (variable == "ZORVO_ROOT=" + root) {
                found.push_back(static_cast<pid_t>(std::stoi(name)));
                break;
            }
        }
    }
    return found;
}

}  // namespace zorvo::test
