#include "Sim/StandInPrograms.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Sim/Machine.h"

namespace fs = std::filesystem;

namespace mac::sim {

namespace {
bool place(const fs::path& program, const fs::path& target) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
        if (fs::equivalent(program, target, ec)) return true;
        // A stale link of an earlier build goes; a copy is brought up to date below.
        if (fs::hard_link_count(target, ec) > 1) fs::remove(target, ec);
    }
    if (!fs::exists(fs::symlink_status(target, ec))) {
        fs::create_hard_link(program, target, ec);
        if (!ec) return true;
    }
    fs::copy_file(program, target, fs::copy_options::update_existing, ec);
    return !ec;
}
}  // namespace

bool InstallStandInPrograms(const std::string& toolsFolder) {
    std::string root = Machine::shared().root();
    if (root.empty()) return false;
    fs::path bin = fs::path(root) / "usr/bin";
    std::error_code ec;
    fs::create_directories(bin, ec);
    bool installed = false;
    for (const auto& entry : fs::directory_iterator(toolsFolder, ec)) {
        if (!entry.is_regular_file(ec) || access(entry.path().c_str(), X_OK) != 0) continue;
        if (!place(entry.path(), bin / entry.path().filename())) return false;
        installed = true;
    }
    return installed && !ec;
}

void AdoptMachineFromOwnLocation() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    fs::path bin = self.parent_path();
    if (bin.filename() != "bin" || bin.parent_path().filename() != "usr") return;
    fs::path root = bin.parent_path().parent_path();
    if (root == root.root_path()) return;
    auto& machine = Machine::shared();
    machine.setRoot(root.string());
    const char* home = std::getenv("HOME");
    fs::path users = fs::path(machine.macPath(home ? home : "")).parent_path();
    if (home && users == "/Users") machine.setConsoleUser(fs::path(machine.macPath(home)).filename().string());
}

}  // namespace mac::sim
