#include "AppKit/NSBeep.h"

#include "AudioToolbox/AudioServices.h"

namespace mac {

void NSBeep() { AudioServicesPlayAlertSound(kSystemSoundID_UserPreferredAlert); }

}  // namespace mac
