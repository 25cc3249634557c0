#include "Sim/ProtectedFiles.h"

#include <filesystem>

#include "Sim/Machine.h"
#include "Sim/Permissions.h"

namespace fs = std::filesystem;

namespace mac::sim {

namespace {
// Inside any user's home folder ("/Users/<name>/...").
const char* const kHomePlaces[] = {
    "Library/Safari", "Library/Mail", "Library/Messages", "Library/Cookies", "Library/Application Support/com.apple.TCC",
};
const char* const kSystemPlaces[] = {
    "/Library/Application Support/com.apple.TCC",
    "/Library/Preferences/com.apple.TimeMachine.plist",
};

// The Mac path a path really names: links followed (within the machine's root), "." and ".." gone.
std::string resolved(const std::string& macPath) {
    const Machine& machine = Machine::shared();
    std::error_code ec;
    fs::path real = fs::weakly_canonical(machine.hostPath(macPath), ec);
    if (ec) return Machine::normalPath(macPath);
    std::string root = machine.root();
    if (root.empty()) return Machine::normalPath(real.string());
    fs::path realRoot = fs::weakly_canonical(root, ec);
    std::string text = real.string(), rootText = ec ? root : realRoot.string();
    if (text == rootText) return "/";
    if (Machine::isPathUnder(text, rootText)) return text.substr(rootText.size());
    return Machine::normalPath(macPath);
}

// "/Users/<name>" for a path inside a home folder there; empty otherwise.
std::string homeOf(const std::string& path) {
    constexpr std::string_view users = "/Users/";
    if (path.compare(0, users.size(), users) != 0) return {};
    return path.substr(0, path.find('/', users.size()));
}
}  // namespace

bool IsProtectedPath(const std::string& macPath) {
    if (macPath.empty() || macPath[0] != '/') return false;
    std::string path = resolved(macPath);
    for (const char* place : kSystemPlaces)
        if (Machine::isPathUnder(path, place)) return true;
    for (const std::string& home : {homeOf(path), Machine::shared().homeDirectory()})
        for (const char* place : kHomePlaces)
            if (!home.empty() && home != "/" && Machine::isPathUnder(path, home + "/" + place)) return true;
    return false;
}

bool MayReadPath(const std::string& macPath) {
    return Permissions::shared().isGranted(Permissions::Kind::fullDiskAccess) || !IsProtectedPath(macPath);
}

}  // namespace mac::sim
