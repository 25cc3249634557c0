#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "Dispatch/Clock.h"

// A private folder for the simulated machine of one fuzzing process, on virtual time from a fixed
// moment, removed when the process ends.
struct FuzzMachineRoot {
    std::string path = (std::filesystem::temp_directory_path() / "zorvo-fuzz-XXXXXX").string();
    bool made = mkdtemp(path.data()) != nullptr;
    FuzzMachineRoot() { mac::Clock::useVirtualTime(1797325200.0); }
    ~FuzzMachineRoot() {
        std::error_code ec;
        if (made) std::filesystem::remove_all(path, ec);
    }
};
