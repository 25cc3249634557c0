#include "Foundation/NSBundle.h"

#include <filesystem>

#include "Foundation/NSLocale.h"
#include "Foundation/PropertyList.h"
#include "ObjC/SharedInstance.h"
#include "Sim/Machine.h"

namespace fs = std::filesystem;

namespace mac {

MAC_OBJECT_IMPL(NSBundle, NSObject)

namespace {
// The main bundle, once per machine.
struct MainBundle {
    std::mutex mutex;
    std::shared_ptr<NSBundle> bundle;
};

std::shared_ptr<MainBundle> mainBundle() {
    static const SharedInstance<MainBundle> instance([] { return std::make_shared<MainBundle>(); });
    return instance.get();
}

bool isDirectory(const std::string& macPath) {
    std::error_code ec;
    return fs::is_directory(sim::Machine::shared().hostPath(macPath), ec);
}

bool isFile(const std::string& macPath) {
    std::error_code ec;
    return fs::is_regular_file(sim::Machine::shared().hostPath(macPath), ec);
}

// "zh-Hans-CN" → "zh-Hans" → "zh": the forms a language falls back through.
std::vector<std::string> languageFallbacks(const std::string& language) {
    std::vector<std::string> forms;
    std::string form = language;
    std::replace(form.begin(), form.end(), '_', '-');
    while (!form.empty()) {
        forms.push_back(form);
        auto dash = form.rfind('-');
        if (dash == std::string::npos) break;
        form.erase(dash);
    }
    return forms;
}
}  // namespace

std::shared_ptr<NSBundle> NSBundle::make(const std::string& macPath) {
    if (macPath.empty() || !isDirectory(macPath)) return nullptr;
    std::string path = fs::path(macPath).lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return alloc<NSBundle>(path);
}

std::shared_ptr<NSBundle> NSBundle::main() {
    auto held = mainBundle();
    std::lock_guard lock(held->mutex);
    if (!held->bundle) {
        // Like macOS: ".../X.app/Contents/MacOS/exe" belongs to X.app; a bare executable's bundle
        // is its folder.
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        fs::path folder = exe.parent_path();
        if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents")
            folder = folder.parent_path().parent_path();
        held->bundle = alloc<NSBundle>(folder.string());
    }
    return held->bundle;
}

void NSBundle::setMain(std::shared_ptr<NSBundle> bundle) {
    auto held = mainBundle();
    std::lock_guard lock(held->mutex);
    held->bundle = std::move(bundle);
}

std::string NSBundle::contentsPath() const { return isDirectory(path_ + "/Contents") ? path_ + "/Contents" : path_; }

std::optional<Dictionary> NSBundle::infoDictionary() const {
    std::lock_guard lock(mutex_);
    if (!infoLoaded_) {
        infoLoaded_ = true;
        for (const std::string& candidate : {contentsPath() + "/Info.plist", path_ + "/Resources/Info.plist"}) {
            auto plist = PropertyList::readFile(sim::Machine::shared().hostPath(candidate));
            if (!plist) continue;
            if (auto d = plist->dictionary()) info_ = *d;
            break;
        }
    }
    return info_;
}

std::optional<std::string> NSBundle::bundleIdentifier() const {
    auto info = infoDictionary();
    if (!info) return std::nullopt;
    auto id = (*info)["CFBundleIdentifier"].string();
    return id ? std::optional<std::string>(*id) : std::nullopt;
}

std::optional<Dictionary> NSBundle::localizedInfoDictionary() const {
    for (const auto& localization : preferredLocalizations()) {
        const auto& table = stringsTable(localization, "InfoPlist");
        if (table) return table;
    }
    return std::nullopt;
}

Value NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    if (auto localized = localizedInfoDictionary())
        if (localized->contains(key)) return (*localized)[key];
    auto info = infoDictionary();
    return info ? (*info)[key] : Value();
}

std::optional<URL> NSBundle::appStoreReceiptURL() const {
    if (!isDirectory(path_ + "/Contents")) return std::nullopt;
    return URL::fileURL(path_ + "/Contents/_MASReceipt/receipt");
}

std::string NSBundle::resourcePath() const {
    return isDirectory(path_ + "/Contents") ? path_ + "/Contents/Resources" : path_ + (isDirectory(path_ + "/Resources") ? "/Resources" : "");
}

std::string NSBundle::privateFrameworksPath() const { return contentsPath() + "/Frameworks"; }

std::string NSBundle::executablePath() const {
    auto info = infoDictionary();
    auto name = info ? (*info)["CFBundleExecutable"].string() : nullptr;
    return contentsPath() + "/MacOS/" + (name ? *name : fs::path(path_).stem().string());
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& type,
                                                     const std::string& subdirectory) const {
    std::string file = type.empty() ? name : name + "." + type;
    std::string base = resourcePath() + (subdirectory.empty() ? "" : "/" + subdirectory);
    std::vector<std::string> folders{base};
    for (const auto& localization : preferredLocalizations()) folders.push_back(base + "/" + localization + ".lproj");
    folders.push_back(base + "/Base.lproj");
    for (const auto& folder : folders) {
        std::string candidate = folder + "/" + file;
        std::error_code ec;
        if (fs::exists(sim::Machine::shared().hostPath(candidate), ec)) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> NSBundle::localizations() const {
    // A bundle's folders do not change while it is in use: list them once.
    std::lock_guard lock(mutex_);
    if (localizations_) return *localizations_;
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sim::Machine::shared().hostPath(resourcePath()), ec)) {
        const auto& p = entry.path();
        if (p.extension() == ".lproj" && p.stem() != "Base") found.push_back(p.stem().string());
    }
    std::sort(found.begin(), found.end());
    localizations_ = found;
    return found;
}

std::vector<std::string> NSBundle::preferredLocalizations() const {
    auto available = localizations();
    for (const auto& language : NSLocale::preferredLanguages()) {
        for (const auto& form : languageFallbacks(language))
            for (const auto& localization : available)
                if (localization == form) return {localization};
    }
    auto info = infoDictionary();
    auto region = info ? (*info)["CFBundleDevelopmentRegion"].string() : nullptr;
    return {region ? *region : std::string("en")};
}

const std::optional<Dictionary>& NSBundle::stringsTable(const std::string& localization, const std::string& table) const {
    std::lock_guard lock(mutex_);
    std::string key = localization + "/" + table;
    auto it = tables_.find(key);
    if (it != tables_.end()) return it->second;
    std::optional<Dictionary> loaded;
    std::string file = resourcePath() + (localization.empty() ? "" : "/" + localization + ".lproj") + "/" + table + ".strings";
    if (isFile(file))
        if (auto plist = PropertyList::readFile(sim::Machine::shared().hostPath(file)); plist && plist->isDictionary())
            loaded = *plist->dictionary();
    return tables_.emplace(key, std::move(loaded)).first->second;
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value, const std::string& table) const {
    std::string name = table.empty() ? "Localizable" : table;
    std::vector<std::string> searched = preferredLocalizations();
    searched.push_back("Base");
    searched.push_back("");  // a table at the top of the resources
    for (const auto& localization : searched) {
        const auto& strings = stringsTable(localization, name);
        if (!strings) continue;
        if (auto text = (*strings)[key].string()) return *text;
    }
    return value.empty() ? key : value;
}

}  // namespace mac
