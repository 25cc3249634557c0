#include "Sim/SoundSettings.h"

#include "Sim/Machine.h"

namespace mac::sim {

namespace {
// The alert volume of a new Mac: three quarters.
constexpr float kDefaultAlertVolume = 0.75f;
}  // namespace

SoundSettings& SoundSettings::shared() {
    static SoundSettings* settings = new SoundSettings();
    return *settings;
}

SoundSettings::SoundSettings() {
    reset();
    Machine::shared().addResetHandler([this] { reset(); });
}

void SoundSettings::reset() {
    std::lock_guard lock(mutex_);
    alertVolume_ = kDefaultAlertVolume;
    readFailure_ = 0;
    writeFailure_ = 0;
    requests_.clear();
    sounds_.clear();
    soundObserver_ = nullptr;
}

float SoundSettings::alertVolume() const {
    std::lock_guard lock(mutex_);
    return alertVolume_;
}

void SoundSettings::setAlertVolume(float volume) {
    std::lock_guard lock(mutex_);
    alertVolume_ = volume;
}

std::int32_t SoundSettings::alertVolumeReadFailure() const {
    std::lock_guard lock(mutex_);
    return readFailure_;
}

void SoundSettings::setAlertVolumeReadFailure(std::int32_t status) {
    std::lock_guard lock(mutex_);
    readFailure_ = status;
}

std::int32_t SoundSettings::alertVolumeWriteFailure() const {
    std::lock_guard lock(mutex_);
    return writeFailure_;
}

void SoundSettings::setAlertVolumeWriteFailure(std::int32_t status) {
    std::lock_guard lock(mutex_);
    writeFailure_ = status;
}

std::vector<float> SoundSettings::alertVolumeRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void SoundSettings::recordAlertVolumeRequest(float volume) {
    std::lock_guard lock(mutex_);
    requests_.push_back(volume);
}

std::vector<std::uint32_t> SoundSettings::alertSoundsPlayed() const {
    std::lock_guard lock(mutex_);
    return sounds_;
}

void SoundSettings::recordAlertSound(std::uint32_t soundID) {
    std::function<void(std::uint32_t)> observer;
    {
        std::lock_guard lock(mutex_);
        sounds_.push_back(soundID);
        observer = soundObserver_;
    }
    if (observer) observer(soundID);
}

void SoundSettings::setAlertSoundObserver(std::function<void(std::uint32_t)> observer) {
    std::lock_guard lock(mutex_);
    soundObserver_ = std::move(observer);
}

}  // namespace mac::sim
