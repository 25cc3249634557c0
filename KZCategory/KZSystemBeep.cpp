#include "KZSystemBeep.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "AudioToolbox/AudioServices.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "KZKit/Async.h"
#include "KZKit/ChildRun.h"
#include "KZKit/FourCharCode.h"
#include "KZKit/PrintLine.h"
#include "KZKit/SystemAlertVolume.h"
#include "ObjC/SharedInstance.h"

namespace kz {

namespace {

constexpr double kRefreshDelay = 0.5;
constexpr const char* kReadPreference = "defaults read -g com.apple.sound.beep.volume";

// The whole text as a float, or nothing.
std::optional<float> floatValue(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    if (*end != '\0') return std::nullopt;
    return value;
}

}  // namespace

MAC_OBJECT_IMPL(KZSystemBeep, mac::NSObject, [](mac::ObjCClass& c) {
    c.addMethod(KZSystemBeep::systemBeepNotificationSelector, [](mac::NSObject& self, const mac::Value& notification) {
        static_cast<KZSystemBeep&>(self).systemBeepNotification(notification.objectAs<mac::NSNotification>());
        return mac::Value();
    });
    c.addMethod(KZSystemBeep::alertVolumeChangedSelector, [](mac::NSObject& self, const mac::Value& notification) {
        static_cast<KZSystemBeep&>(self).alertVolumeChanged(notification.objectAs<mac::NSNotification>());
        return mac::Value();
    });
})

std::shared_ptr<KZSystemBeep> KZSystemBeep::shared() {
    static const mac::SharedInstance<KZSystemBeep> instance([] { return make(); });
    return instance.get();
}

KZSystemBeep::KZSystemBeep()
    : alertVolumeProperty_(fourCharCode("ssvl")), refreshSystemBeepVolume_(Async::debounceAction(kRefreshDelay, refreshFromPreference)) {}

std::shared_ptr<KZSystemBeep> KZSystemBeep::make() {
    auto beep = alloc<KZSystemBeep>();
    float volume = beep->getSystemBeepVolume();
    beep->setBeepVolumeValue(isRememberable(volume) ? volume : std::numeric_limits<float>::quiet_NaN());
    auto center = mac::NSDistributedNotificationCenter::defaultCenter();
    center->addObserver(beep, systemBeepNotificationSelector, std::string(mac::kAudioServicesSystemBeepNotification), nullptr);
    center->addObserver(beep, alertVolumeChangedSelector, std::string(mac::kAudioServicesAlertVolumeChangedNotification), nullptr);
    return beep;
}

KZSystemBeep::~KZSystemBeep() { mac::NSDistributedNotificationCenter::defaultCenter()->removeObserver(this); }

bool KZSystemBeep::isRememberable(float volume) { return volume >= 0 && volume <= 1 && volume != muteVolume; }

void KZSystemBeep::closeSystemBeep() { setSystemBeepVolume(muteVolume); }

void KZSystemBeep::openSystemBeep() { setSystemBeepVolume(beepVolumeValue()); }

float KZSystemBeep::getSystemBeepVolume() { return ReadSystemAlertVolume(alertVolumeProperty_); }

void KZSystemBeep::setSystemBeepVolume(float volume) {
    if (std::isnan(volume)) return;
    // The system answers nothing worth acting on: a refused volume simply stays as it was.
    WriteSystemAlertVolume(alertVolumeProperty_, volume);
}

void KZSystemBeep::systemBeepNotification(const std::shared_ptr<mac::NSNotification>&) {
    if (receivedBeepHandler_) receivedBeepHandler_();
}

void KZSystemBeep::alertVolumeChanged(const std::shared_ptr<mac::NSNotification>&) { refreshSystemBeepVolume_(); }

void KZSystemBeep::refreshFromPreference() {
    ChildRun child = ChildRun::run("/bin/bash", {"-c", kReadPreference}, ChildStreams::separatePipes);
    if (child.launchError) {
        PrintLine("❌ refreshSystemBeepVolume' 发生错误: " + *child.launchError);
        return;
    }
    if (child.status != 0) {
        PrintLine("❌ refreshSystemBeepVolume 执行失败: " + TrimmedUTF8(child.errorOutput, child.errorOutputDropped));
        return;
    }
    // A cut output (its last line says so) never reads as a number.
    std::string output = TrimmedUTF8(child.output, child.outputDropped);
    PrintLine("✅ refreshSystemBeepVolume 执行成功: " + output);
    auto volume = floatValue(output);
    if (volume && isRememberable(*volume)) shared()->setBeepVolumeValue(*volume);
}

}  // namespace kz
