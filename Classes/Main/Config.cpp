#include "Main/Config.h"

#include <algorithm>
#include <functional>

namespace zorvo {

using mac::Array;
using mac::Dictionary;
using mac::Value;

namespace {

// One object-runtime ivar over a field: read as a Foundation value, set from one when it converts.
template <class T>
mac::ObjCClass::Ivar field(const char* name, T Config::*member, std::function<Value(const T&)> toValue,
                           std::function<std::optional<T>(const Value&)> fromValue) {
    return {name, [member, toValue](const mac::NSObject& o) { return toValue(static_cast<const Config&>(o).*member); },
            [member, fromValue](mac::NSObject& o, const Value& v) {
                if (auto converted = fromValue(v)) static_cast<Config&>(o).*member = std::move(*converted);
            }};
}

template <class T>
mac::ObjCClass::Ivar numberField(const char* name, T Config::*member) {
    return field<T>(name, member, [](const T& v) { return Value(v); }, [](const Value& v) { return v.exactly<T>(); });
}

template <class E>
mac::ObjCClass::Ivar enumField(const char* name, E Config::*member, std::optional<E> (*make)(std::uint8_t)) {
    return field<E>(name, member, [](const E& v) { return Value(static_cast<std::uint8_t>(v)); },
                    [make](const Value& v) {
                        auto raw = v.exactly<std::uint8_t>();
                        return raw ? make(*raw) : std::nullopt;
                    });
}

std::optional<std::vector<std::shared_ptr<BlacklistModel>>> blacklistFrom(const Value& v) {
    auto list = v.array();
    if (!list) return std::nullopt;
    std::vector<std::shared_ptr<BlacklistModel>> models;
    for (const auto& item : *list) {
        auto model = item.objectAs<BlacklistModel>();
        if (!model) return std::nullopt;
        models.push_back(model);
    }
    return models;
}

}  // namespace

MAC_OBJECT_IMPL(Config, kz::KVO, [](mac::ObjCClass& c) {
    c.addIvar(numberField("autoBoot", &Config::autoBoot_));
    c.addIvar(numberField("showStatusItem", &Config::showStatusItem_));
    c.addIvar(numberField("showNoWindowApp", &Config::showNoWindowApp_));
    c.addIvar(field<std::shared_ptr<kz::KZShortcut>>(
        "allWindowHotKey", &Config::allWindowHotKey_, [](const auto& v) { return v ? Value(mac::ObjectRef(v)) : Value(); },
        [](const Value& v) -> std::optional<std::shared_ptr<kz::KZShortcut>> {
            if (v.isNull()) return std::shared_ptr<kz::KZShortcut>();
            auto shortcut = v.objectAs<kz::KZShortcut>();
            return shortcut ? std::optional(shortcut) : std::nullopt;
        }));
    c.addIvar(enumField("desktopDisplayStyle", &Config::desktopDisplayStyle_, &makeDesktopDisplayStyle));
    c.addIvar(enumField("windowDisplayMode", &Config::windowDisplayMode_, &makeWindowDisplayMode));
    c.addIvar(numberField("desktopWindowSizeScale", &Config::desktopWindowSizeScale_));
    c.addIvar(enumField("languageType", &Config::languageType_, &kz::makeLanguageType));
    c.addIvar(numberField("defaultSelectWindowType", &Config::defaultSelectWindowType_));
    c.addIvar(field<std::vector<std::shared_ptr<BlacklistModel>>>(
        "blacklist", &Config::blacklist_,
        [](const auto& models) {
            Array list;
            for (const auto& model : models) list.push_back(mac::ObjectRef(model));
            return Value(std::move(list));
        },
        blacklistFrom));
})

Config::Config() : allWindowHotKey_(kz::KZShortcut::make(48, mac::NSEventModifierFlagOption)) {}

std::shared_ptr<Config> Config::make() { return alloc<Config>(); }

std::shared_ptr<Config> Config::make(const Dictionary& dictionary) {
    auto config = make();
    config->autoBoot_ = dictionary["autoBoot"].exactly<bool>().value_or(false);
    config->showStatusItem_ = dictionary["showStatusItem"].exactly<bool>().value_or(true);
    config->showNoWindowApp_ = dictionary["showNoWindowApp"].exactly<bool>().value_or(true);
    // A hot key that cannot be read means no hot key, not the default one.
    auto hotKey = dictionary["allWindowHotKey"].dictionary();
    config->allWindowHotKey_ = hotKey ? kz::KZShortcut::make(*hotKey) : nullptr;
    config->desktopWindowSizeScale_ = dictionary["desktopWindowSizeScale"].exactly<float>().value_or(1.0f);
    auto language = dictionary["languageType"].exactly<std::uint8_t>();
    config->languageType_ = (language ? kz::makeLanguageType(*language) : std::nullopt).value_or(kz::LanguageType::followSystem);
    config->defaultSelectWindowType_ = dictionary["defaultSelectWindowType"].exactly<std::int64_t>().value_or(0);
    config->desktopDisplayStyle_ = dictionary["desktopDisplayStyle"].exactly<std::uint8_t>() == std::optional<std::uint8_t>(1)
                                       ? DesktopDisplayStyle::single
                                       : DesktopDisplayStyle::perScreen;
    auto mode = dictionary["windowDisplayMode"].exactly<std::uint8_t>();
    config->windowDisplayMode_ = (mode ? makeWindowDisplayMode(*mode) : std::nullopt).value_or(WindowDisplayMode::fitTopLeft);
    auto list = dictionary["blacklist"].array();
    if (list && std::all_of(list->begin(), list->end(), [](const Value& v) { return v.isDictionary(); })) {
        std::vector<Dictionary> entries;
        for (const auto& item : *list) entries.push_back(*item.dictionary());
        config->blacklist_ = decodeBlacklist(entries);
    }
    return config;
}

std::vector<std::shared_ptr<BlacklistModel>> Config::decodeBlacklist(const std::vector<Dictionary>& list) {
    std::vector<std::shared_ptr<BlacklistModel>> models;
    for (const auto& entry : list) {
        auto model = BlacklistModel::make();
        if (auto id = entry["bundleId"].string()) model->setBundleId(*id);
        models.push_back(model);
    }
    return models;
}

void Config::setAutoBoot(bool v) { change("autoBoot", autoBoot_, v); }
void Config::setShowStatusItem(bool v) { change("showStatusItem", showStatusItem_, v); }
void Config::setShowNoWindowApp(bool v) { change("showNoWindowApp", showNoWindowApp_, v); }
void Config::setAllWindowHotKey(std::shared_ptr<kz::KZShortcut> v) { change("allWindowHotKey", allWindowHotKey_, std::move(v)); }
void Config::setDesktopDisplayStyle(DesktopDisplayStyle v) { change("desktopDisplayStyle", desktopDisplayStyle_, v); }
void Config::setWindowDisplayMode(WindowDisplayMode v) { change("windowDisplayMode", windowDisplayMode_, v); }
void Config::setDesktopWindowSizeScale(float v) { change("desktopWindowSizeScale", desktopWindowSizeScale_, v); }
void Config::setLanguageType(kz::LanguageType v) { change("languageType", languageType_, v); }
void Config::setDefaultSelectWindowType(std::int64_t v) { change("defaultSelectWindowType", defaultSelectWindowType_, v); }
void Config::setBlacklist(std::vector<std::shared_ptr<BlacklistModel>> v) { change("blacklist", blacklist_, std::move(v)); }

}  // namespace zorvo
