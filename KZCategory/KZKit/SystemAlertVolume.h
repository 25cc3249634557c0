#pragma once

#include <cstdint>

namespace kz {

// The system alert (beep) volume, as the kit reads and writes Audio Toolbox's property of the
// system (no specifier, a 4-byte float). A failed read prints "Error getting alert volume: " and the
// status as a signed decimal number, and gives NaN. The answer to a write is not acted on.
float ReadSystemAlertVolume(std::uint32_t propertyID);
void WriteSystemAlertVolume(std::uint32_t propertyID, float volume);

}  // namespace kz
