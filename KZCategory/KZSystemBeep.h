#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Foundation/NSNotificationCenter.h"
#include "ObjC/NSObject.h"

namespace kz {

// The system alert (beep) volume: silence it, restore the remembered volume, set or read it; hear
// every system beep; and follow the user's changes of the alert volume, read again from the global
// preference through a shell half a second after the last change notice.
//
// The remembered volume is never the mute level (muting announces a change like any other, and a
// read that finds the mute level is not remembered) and never a volume that could not be read: an
// unknown volume is NaN, and NaN is never written to the system, so opening then leaves the volume
// as it is. Main thread only.
class KZSystemBeep : public mac::NSObject {
    MAC_OBJECT(KZSystemBeep)
public:
    // What closeSystemBeep sets the alert volume to.
    static constexpr float muteVolume = 0.001f;
    // The notice handlers, performed with the notification as argument.
    static inline const mac::SEL systemBeepNotificationSelector = "systemBeepNotification:";
    static inline const mac::SEL alertVolumeChangedSelector = "alertVolumeChanged:";

    // The one instance, made on first use: it remembers the volume read then and starts observing
    // "com.apple.systemBeep" and "com.apple.sound.alertVolumeChanged" on the distributed centre.
    static std::shared_ptr<KZSystemBeep> shared();
    // Stops observing the distributed centre.
    ~KZSystemBeep() override;

    virtual float beepVolumeValue() const { return beepVolumeValue_; }
    virtual void setBeepVolumeValue(float volume) { beepVolumeValue_ = volume; }
    virtual std::function<void()> receivedBeepHandler() const { return receivedBeepHandler_; }
    virtual void setReceivedBeepHandler(std::function<void()> handler) { receivedBeepHandler_ = std::move(handler); }

    // Sets the alert volume to the mute level.
    virtual void closeSystemBeep();
    // Sets the alert volume back to the remembered one (nothing when it is unknown).
    virtual void openSystemBeep();
    // The current alert volume; NaN, with "Error getting alert volume: " and the status printed, when
    // the system cannot tell.
    virtual float getSystemBeepVolume();
    // Sets the alert volume; NaN is not written.
    virtual void setSystemBeepVolume(float volume);

    // The Audio Toolbox property: fourCharCode("ssvl").
    std::uint32_t kAudioServicesPropertySystemAlertVolume() const { return alertVolumeProperty_; }

    void systemBeepNotification(const std::shared_ptr<mac::NSNotification>& notification);
    void alertVolumeChanged(const std::shared_ptr<mac::NSNotification>& notification);

private:
    KZSystemBeep();
    static std::shared_ptr<KZSystemBeep> make();
    // The shell read of the global preference, debounced by refreshSystemBeepVolume_.
    static void refreshFromPreference();
    // The mute level, a volume outside 0...1 and one that could not be read are never remembered.
    static bool isRememberable(float volume);

    float beepVolumeValue_ = 0;
    std::function<void()> receivedBeepHandler_;
    std::uint32_t alertVolumeProperty_;
    std::function<void()> refreshSystemBeepVolume_;
};

}  // namespace kz
