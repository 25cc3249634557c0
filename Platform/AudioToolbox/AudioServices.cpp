/*
 * Serves the alert-volume property over the machine's sound settings and plays the alert sound.
 * Get and set both validate through checkVolumeProperty before touching the machine, then answer
 * any failure injected on sim::SoundSettings. A successful set clamps the value, stores it, writes
 * the global preference and broadcasts the change. Playing a sound records it and broadcasts the
 * beep.
 */
#include "AudioToolbox/AudioServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/NSDistributedNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "Sim/SoundSettings.h"

namespace mac {

namespace {

// The checks run in a fixed order, so an unknown property with a wrong size reports the
// unsupported property first. Only this property, with no specifier and a 4-byte value, passes.
OSStatus checkVolumeProperty(AudioServicesPropertyID propertyID, std::uint32_t specifierSize, std::uint32_t dataSize) {
    if (propertyID != kAudioServicesPropertySystemAlertVolume) return kAudioServicesUnsupportedPropertyError;
    if (specifierSize != 0) return kAudioServicesBadSpecifierSizeError;
    if (dataSize != sizeof(float)) return kAudioServicesBadPropertySizeError;
    return kAudioServicesNoError;
}

void postToEveryProcess(const char* name) {
    NSDistributedNotificationCenter::defaultCenter()->postNotificationName(name, std::nullopt, true);
}

// What the system does after the volume changed: it keeps the value in the global preference and
// tells every process.
void alertVolumeDidChange(float volume) {
    // The whole global domain is read and written back with one key changed, so other global
    // preferences survive. A missing domain starts from an empty dictionary.
    auto defaults = NSUserDefaults::standardUserDefaults();
    Dictionary global = defaults->persistentDomainForName(NSGlobalDomain).value_or(Dictionary{});
    global.set(kAudioServicesAlertVolumePreference, Value(volume));
    defaults->setPersistentDomain(global, NSGlobalDomain);
    postToEveryProcess(kAudioServicesAlertVolumeChangedNotification);
}

}  // namespace

OSStatus AudioServicesGetProperty(AudioServicesPropertyID propertyID, std::uint32_t specifierSize, const void*,
                                  std::uint32_t* ioPropertyDataSize, void* outPropertyData) {
    if (!ioPropertyDataSize || !outPropertyData) return paramErr;
    // The size is checked before anything is written, so a wrong-sized buffer leaves
    // outPropertyData and the size untouched.
    if (OSStatus status = checkVolumeProperty(propertyID, specifierSize, *ioPropertyDataSize)) return status;
    auto& sound = sim::SoundSettings::shared();
    if (OSStatus failure = sound.alertVolumeReadFailure()) return failure;
    float volume = sound.alertVolume();
    // The copy is byte-wise, so the caller's buffer need not be aligned for a float.
    std::memcpy(outPropertyData, &volume, sizeof volume);
    *ioPropertyDataSize = sizeof volume;
    return kAudioServicesNoError;
}

OSStatus AudioServicesSetProperty(AudioServicesPropertyID propertyID, std::uint32_t specifierSize, const void*,
                                  std::uint32_t propertyDataSize, const void* propertyData) {
    if (!propertyData) return paramErr;
    if (OSStatus status = checkVolumeProperty(propertyID, specifierSize, propertyDataSize)) return status;
    float volume = 0;
    std::memcpy(&volume, propertyData, sizeof volume);
    auto& sound = sim::SoundSettings::shared();
    // Recording comes before the NaN and failure checks, so refused requests appear on the machine
    // too.
    sound.recordAlertVolumeRequest(volume);
    if (std::isnan(volume)) return paramErr;
    if (OSStatus failure = sound.alertVolumeWriteFailure()) return failure;
    // Infinities pass the NaN check and clamp as well: 1.5 is stored as 1, -0.2 as 0, and +inf as
    // 1. The preference and broadcast then carry the clamped value.
    volume = std::clamp(volume, 0.0f, 1.0f);
    sound.setAlertVolume(volume);
    alertVolumeDidChange(volume);
    return kAudioServicesNoError;
}

void AudioServicesPlayAlertSound(SystemSoundID soundID) {
    sim::SoundSettings::shared().recordAlertSound(soundID);
    postToEveryProcess(kAudioServicesSystemBeepNotification);
}

}  // namespace mac
