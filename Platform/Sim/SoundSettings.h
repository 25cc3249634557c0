#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace mac::sim {

// The machine's sound settings as its audio system keeps them: the alert (beep) volume, with
// failures a test can make the audio system answer, and the alert sounds it played. A machine reset restores the defaults.
class SoundSettings {
public:
    static SoundSettings& shared();

    float alertVolume() const;
    void setAlertVolume(float volume);
    // The status reads (writes) of the alert volume fail with from now on; 0 for none.
    std::int32_t alertVolumeReadFailure() const;
    void setAlertVolumeReadFailure(std::int32_t status);
    std::int32_t alertVolumeWriteFailure() const;
    void setAlertVolumeWriteFailure(std::int32_t status);

    // Every value a program asked the audio system to set, refused ones included, in order.
    std::vector<float> alertVolumeRequests() const;
    void recordAlertVolumeRequest(float volume);

    // Every alert sound played (a beep), by its sound identifier, in order; the observer hears each
    // as it plays, outside the lock.
    std::vector<std::uint32_t> alertSoundsPlayed() const;
    void recordAlertSound(std::uint32_t soundID);
    void setAlertSoundObserver(std::function<void(std::uint32_t soundID)> observer);

private:
    SoundSettings();
    void reset();

    mutable std::mutex mutex_;
    float alertVolume_ = 0;
    std::int32_t readFailure_ = 0;
    std::int32_t writeFailure_ = 0;
    std::vector<float> requests_;
    std::vector<std::uint32_t> sounds_;
    std::function<void(std::uint32_t)> soundObserver_;
};

}  // namespace mac::sim
