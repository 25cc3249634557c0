#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"

namespace kz {

// The interface languages the kit offers; the raw value is what settings store.
enum class LanguageType : std::uint8_t {
    followSystem = 0,
    simplifiedChinese = 1,
    traditionalChinese = 2,
    english = 3,
    japanese = 4,
    korean = 5,
    french = 6,
    spanish = 7,
    portuguese = 8,
    german = 9,
};

// 0...9 give their case; any other byte gives none.
std::optional<LanguageType> makeLanguageType(std::uint8_t rawValue);

// One entry of the language list: the language, its "AppleLanguages" code and its name written in
// that language.
class KZLanguageModel {
public:
    static std::shared_ptr<KZLanguageModel> make(LanguageType type);

    LanguageType languageType() const { return languageType_; }
    void setLanguageType(LanguageType type) { languageType_ = type; }
    const std::string& code() const { return code_; }
    void setCode(std::string code) { code_ = std::move(code); }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

private:
    KZLanguageModel(LanguageType type, std::string code, std::string title)
        : languageType_(type), code_(std::move(code)), title_(std::move(title)) {}

    LanguageType languageType_;
    std::string code_;
    std::string title_;
};

// Running the application in a language other than the system's: the per-application override
// "AppleLanguages" in the standard defaults, and a relaunch so that it takes effect.
class KZLanguage {
public:
    using Completion = std::function<void(bool restart)>;

    KZLanguage() = delete;

    // The bundle that holds the kit's code, where its "KZLanguage" strings table lies; found once.
    static std::shared_ptr<mac::NSBundle> classBundle();

    // The ten languages in raw-value order, made anew on every call.
    static std::vector<std::shared_ptr<KZLanguageModel>> allLanguages();
    // The language the application runs in now (its first preferred localisation), not the stored
    // override; followSystem when it is none of the list.
    static LanguageType currentType();
    // The empty text for followSystem.
    static std::string code(LanguageType type);

    // Nothing when the model's language is `from`; otherwise writes its override and offers the
    // restart.
    static void set(const std::shared_ptr<KZLanguageModel>& language, LanguageType from, const Completion& beforeRestart);
    // Writes the override of `languageType`; offers the restart when `restart` is true.
    static void set(LanguageType languageType, bool restart, const Completion& beforeRestart);

    // Asks whether to restart now. The closure learns the answer before any relaunch; "Restart"
    // starts a new instance through "/usr/bin/open -n" and terminates this one.
    static void showRestartAlert(const Completion& completion);

private:
    static void writeOverride(LanguageType type, const std::string& code);
};

}  // namespace kz
