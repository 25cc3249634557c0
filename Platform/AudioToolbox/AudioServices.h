#pragma once

#include <cstdint>

#include "Carbon/MacTypes.h"

namespace mac {

// Audio Toolbox's system sound services: the system alert (beep) volume as a property of the
// system, and the alert sound. The volume is the machine's (sim::SoundSettings).
//
// Whatever sets the alert volume, the system then keeps it in the global preference
// "com.apple.sound.beep.volume" (as `defaults read -g com.apple.sound.beep.volume` shows it) and
// tells every process with the distributed notice "com.apple.sound.alertVolumeChanged". Playing the
// alert sound tells every process with "com.apple.systemBeep". Both notices carry no object and no
// user info.

using AudioServicesPropertyID = std::uint32_t;
using SystemSoundID = std::uint32_t;

// 'ssvl': the alert volume, a 32-bit float from 0 (silent) to 1, read and set with no specifier.
inline constexpr AudioServicesPropertyID kAudioServicesPropertySystemAlertVolume = 0x7373766C;

inline constexpr OSStatus kAudioServicesNoError = 0;
inline constexpr OSStatus kAudioServicesUnsupportedPropertyError = 0x7074793F;  // 'pty?'
inline constexpr OSStatus kAudioServicesBadPropertySizeError = 0x2173697A;      // '!siz'
inline constexpr OSStatus kAudioServicesBadSpecifierSizeError = 0x21737063;     // '!spc'
inline constexpr OSStatus kAudioServicesSystemSoundUnspecifiedError = -1500;

// The alert sound the user chose in the sound settings.
inline constexpr SystemSoundID kSystemSoundID_UserPreferredAlert = 0x00001000;

inline constexpr const char* kAudioServicesAlertVolumeChangedNotification = "com.apple.sound.alertVolumeChanged";
inline constexpr const char* kAudioServicesSystemBeepNotification = "com.apple.systemBeep";
inline constexpr const char* kAudioServicesAlertVolumePreference = "com.apple.sound.beep.volume";

// Reads the property into `outPropertyData`, whose size `ioPropertyDataSize` gives (4 bytes for the
// volume) and receives. A failure injected on the machine is answered as it is, and leaves the
// output untouched.
OSStatus AudioServicesGetProperty(AudioServicesPropertyID propertyID, std::uint32_t specifierSize, const void* specifier,
                                  std::uint32_t* ioPropertyDataSize, void* outPropertyData);
// Sets the property from `propertyData`. The volume is kept between 0 and 1; a value that is not a
// number is refused with paramErr. Every request is recorded on the machine, refused ones too.
OSStatus AudioServicesSetProperty(AudioServicesPropertyID propertyID, std::uint32_t specifierSize, const void* specifier,
                                  std::uint32_t propertyDataSize, const void* propertyData);
// Sounds the alert: the machine records the sound and every process hears "com.apple.systemBeep".
void AudioServicesPlayAlertSound(SystemSoundID soundID);

}  // namespace mac
