#include "KZKit/SystemAlertVolume.h"

#include <limits>
#include <string>

#include "AudioToolbox/AudioServices.h"
#include "KZKit/PrintLine.h"

namespace kz {

float ReadSystemAlertVolume(std::uint32_t propertyID) {
    float volume = 0;
    std::uint32_t size = sizeof volume;
    mac::OSStatus status = mac::AudioServicesGetProperty(propertyID, 0, nullptr, &size, &volume);
    if (status != mac::noErr) {
        PrintLine("Error getting alert volume: " + std::to_string(status));
        return std::numeric_limits<float>::quiet_NaN();
    }
    return volume;
}

void WriteSystemAlertVolume(std::uint32_t propertyID, float volume) {
    mac::AudioServicesSetProperty(propertyID, 0, nullptr, sizeof volume, &volume);
}

}  // namespace kz
