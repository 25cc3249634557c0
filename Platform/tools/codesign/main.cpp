// The stand-in for macOS's "/usr/bin/codesign": displays the code signature the simulated machine
// keeps in a bundle (see Security/CodeSignature.h), as "codesign -d" shows one. Only displaying is
// supported: there is nothing here to sign with. The report goes to standard error, as codesign
// writes it; authorities show from verbosity 2 ("-dvv", "--verbose=2").

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/PropertyList.h"
#include "Security/CodeSignature.h"
#include "Sim/Machine.h"
#include "Sim/StandInPrograms.h"

namespace {

constexpr const char* kUsage = "Usage: codesign -d [-v...] [--verbose=N] path ...\n";

struct Options {
    bool display = false;
    int verbosity = 0;
    std::vector<std::string> paths;
};

// Combined short flags ("-dv", "-dvvv") and "--verbose[=N]"; false for anything else.
bool readOption(const std::string& argument, Options& options) {
    if (argument == "--display") return options.display = true;
    if (argument == "--verbose") return ++options.verbosity > 0;
    if (argument.rfind("--verbose=", 0) == 0) {
        std::string level = argument.substr(10);
        if (level.empty() || level.find_first_not_of("0123456789") != std::string::npos || level.size() > 2) return false;
        options.verbosity = std::stoi(level);
        return true;
    }
    if (argument.size() < 2 || argument[1] == '-') return false;
    for (char flag : argument.substr(1)) {
        if (flag == 'd')
            options.display = true;
        else if (flag == 'v')
            ++options.verbosity;
        else
            return false;
    }
    return true;
}

std::optional<std::string> executableName(const std::string& bundlePath) {
    auto info = mac::PropertyList::readFile(mac::sim::Machine::shared().hostPath(bundlePath + "/Contents/Info.plist"));
    const mac::Dictionary* fields = info ? info->dictionary() : nullptr;
    const std::string* name = fields ? (*fields)["CFBundleExecutable"].string() : nullptr;
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

bool display(const std::string& path, int verbosity) {
    std::error_code ec;
    if (!std::filesystem::exists(mac::sim::Machine::shared().hostPath(path), ec)) {
        std::fprintf(stderr, "%s: No such file or directory\n", path.c_str());
        return false;
    }
    auto signature = mac::CodeSignature::read(path);
    if (!signature) {
        std::fprintf(stderr, "%s: code object is not signed at all\n", path.c_str());
        return false;
    }
    std::string report;
    if (auto executable = executableName(path)) report += "Executable=" + path + "/Contents/MacOS/" + *executable + "\n";
    report += "Identifier=" + signature->identifier + "\n";
    report += "Format=app bundle with Mach-O thin (x86_64)\n";
    if (signature->isAdHoc()) {
        report += "Signature=adhoc\n";
    } else {
        report += "Signature size=9000\n";
        if (verbosity >= 2)
            for (const auto& authority : signature->authorities) report += "Authority=" + authority + "\n";
    }
    report += "TeamIdentifier=" + signature->teamIdentifier.value_or("not set") + "\n";
    std::fputs(report.c_str(), stderr);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    mac::sim::AdoptMachineFromOwnLocation();
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.size() > 1 && argument[0] == '-') {
            if (!readOption(argument, options)) {
                std::fprintf(stderr, "codesign: unrecognized option `%s'\n%s", argument.c_str(), kUsage);
                return 2;
            }
        } else {
            options.paths.push_back(argument);
        }
    }
    if (!options.display || options.paths.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bool shown = true;
    for (const auto& path : options.paths) shown = display(path, options.verbosity) && shown;
    return shown ? 0 : 1;
}
