#include "Sim/StandInPrograms.h"

#include <unistd.h>

#include <filesystem>

#include "Sim/Machine.h"

namespace fs = std::filesystem;

namespace mac::sim {

bool InstallStandInPrograms(const std::string& toolsFolder) {
    std::string root = Machine::shared().root();
    if (root.empty()) return false;
    fs::path bin = fs::path(root) / "usr/bin";
    std::error_code ec;
    fs::create_directories(bin, ec);
    bool installed = false;
    for (const auto& entry : fs::directory_iterator(toolsFolder, ec)) {
        if (!entry.is_regular_file(ec) || access(entry.path().c_str(), X_OK) != 0) continue;
        if (!fs::copy_file(entry.path(), bin / entry.path().filename(), fs::copy_options::overwrite_existing, ec)) return false;
        installed = true;
    }
    return installed && !ec;
}

}  // namespace mac::sim
