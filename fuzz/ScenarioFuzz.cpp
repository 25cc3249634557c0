// Scenario files named by the environment.
#include <cstdint>
#include <string>

#include "FuzzTarget.h"
#include "Scenario/Scenario.h"

ZORVO_FUZZ_TARGET(Scenario) {
    mac::sim::Scenario::parse(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
