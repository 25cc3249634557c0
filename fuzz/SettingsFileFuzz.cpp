// The shared settings file as the tool finds it on disk, whatever wrote it: the tool loads its
// settings from it, then stores one value into the same suite. The stored value is read back, the
// keys the file held are kept, a file that could not be read is kept aside byte for byte, and one
// that cannot be written back is left as it is.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/PropertyList.h"
#include "FuzzMachineRoot.h"
#include "FuzzTarget.h"
#include "KZUserDefaults.h"
#include "Main/AppManager/AppManager.h"
#include "Main/NotificationNames.h"
#include "Sim/Machine.h"

namespace {

constexpr const char* kWrittenKey = "fuzz.written";

std::string readAll(const std::string& file) { return mac::ReadHostFile(file).value_or(std::string()); }

}  // namespace

ZORVO_FUZZ_TARGET(SettingsFile) {
    static const FuzzMachineRoot root;
    if (!root.made) return 0;
    auto& machine = mac::sim::Machine::shared();
    mac::RunLoop::main().reset();
    machine.reset();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root.path, ec)) std::filesystem::remove_all(entry.path(), ec);
    machine.setRoot(root.path);
    machine.setConsoleUser("fuzz");

    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string file = machine.hostPath(mac::NSUserDefaults::domainFilePath(zorvo::kZorvoGroupName));
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    std::ofstream(file, std::ios::binary) << bytes;

    auto defaults = kz::KZUserDefaults::shared();
    defaults->setGroupName(zorvo::kZorvoGroupName);
    zorvo::AppManager::shared()->loadConfig();
    if (!zorvo::AppManager::shared()->config()) abort();

    auto before = defaults->groupDefaults()->persistentDomainForName(zorvo::kZorvoGroupName);
    defaults->setObjectForGroupKey(mac::Value(std::int64_t{7}), kWrittenKey);
    if (defaults->integerForGroupKey(kWrittenKey) != 7) abort();
    // A file holding a value this platform cannot write back (a date libplist cannot hold) stays as
    // it was; the stored value waits in memory.
    if (before && !mac::PropertyList::serialize(mac::Value(*before), mac::PropertyList::Format::binary)) {
        if (readAll(file) != bytes) abort();
        return 0;
    }
    auto after = mac::PropertyList::parse(readAll(file));
    if (!after || !after->isDictionary() || (*after->dictionary())[kWrittenKey] != mac::Value(std::int64_t{7})) abort();
    if (before) {
        for (const auto& [key, value] : *before)
            if (key != kWrittenKey && (*after->dictionary())[key] != value) abort();
    } else if (!bytes.empty() && readAll(file + ".damaged") != bytes) {
        abort();
    }
    return 0;
}
