#include "Scenario/Scenario.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/MachineBundles.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/PropertyList.h"
#include "Sim/FilePanels.h"
#include "Sim/Permissions.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace mac::sim {

namespace {

const char* const kDefaultScenario = R"json({
  "name": "default",
  "time": "virtual",
  "os": "15.3",
  "darkMode": false,
  "consoleUser": "user",
  "screens": [
    {"frame": [0, 0, 1728, 1117], "visibleFrame": [0, 0, 1728, 1080], "builtIn": true},
    {"frame": [1728, 0, 2560, 1440], "visibleFrame": [1728, 0, 2560, 1415], "backingScale": 1}
  ],
  "applications": [
    {"bundleIdentifier": "cn.mirelon.Zorvo", "name": "Zorvo", "path": "/Applications/Zorvo.app", "version": "2.4.0"},
    {"bundleIdentifier": "com.apple.finder", "name": "Finder", "path": "/System/Library/CoreServices/Finder.app",
     "windows": [{"title": "Downloads", "frame": [120, 160, 900, 560]}]},
    {"bundleIdentifier": "com.apple.Safari", "name": "Safari", "path": "/Applications/Safari.app",
     "windows": [{"title": "Start Page", "frame": [60, 40, 1400, 980]},
                 {"title": "Documentation", "frame": [1900, 80, 1600, 1200]}]},
    {"bundleIdentifier": "com.apple.Notes", "name": "Notes", "path": "/Applications/Notes.app",
     "windows": [{"title": "Notes", "frame": [300, 200, 1000, 700], "minimized": true}]},
    {"bundleIdentifier": "com.apple.Terminal", "name": "Terminal", "path": "/Applications/Utilities/Terminal.app",
     "windows": [{"title": "user — zsh — 80×24", "frame": [2100, 300, 740, 480]},
                 {"title": "user — build — 120×40", "frame": [400, 100, 1100, 760], "fullScreen": false}]}
  ],
  "frontmost": "com.apple.Safari",
  "appGroups": {
    "H2RVT9NB5W.group.cn.mirelon.Zorvo": {
      "config": {
        "allWindowHotKey": {"keyCode": 48, "modifierFlags": 524288},
        "showNoWindowApp": true,
        "desktopDisplayStyle": 0,
        "windowDisplayMode": 0,
        "desktopWindowSizeScale": 1.0,
        "languageType": 0,
        "blacklist": [{"bundleId": "com.apple.Terminal"}]
      }
    }
  },
  "timeline": [
    {"at": 1.0, "type": "flagsChanged", "modifierFlags": 524288},
    {"at": 1.1, "type": "keyDown", "keyCode": 48, "modifierFlags": 524288},
    {"at": 1.2, "type": "keyUp", "keyCode": 48, "modifierFlags": 524288},
    {"at": 1.5, "type": "flagsChanged", "modifierFlags": 0},
    {"at": 3.0, "type": "quitApp", "bundleIdentifier": "cn.mirelon.Zorvo"}
  ]
})json";

const char* kindName(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a truth value";
        case json::value_t::string: return "text";
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        default: return "a number";
    }
}

std::string hexFlags(std::uint64_t flags) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(flags));
    return buffer;
}

// Stored defaults are seeds: a domain file already on the machine stays as it is, so a tool that
// relaunches itself boots on the machine its first instance left behind.
void seedDomain(const std::string& macPath, const Value& contents) {
    std::string file = Machine::shared().hostPath(macPath);
    std::error_code ec;
    if (fs::exists(file, ec)) return;
    fs::create_directories(fs::path(file).parent_path(), ec);
    PropertyList::writeFile(contents, file);
}

// A scenario nested deeper than stored values may nest is refused before it is read: reading and
// converting it recurse. The check runs on the parser's events and keeps nothing.
class NestingCheck : public nlohmann::json_sax<json> {
public:
    bool tooDeep() const { return tooDeep_; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter() {
        tooDeep_ = ++depth_ > Value::kMaxNestingDepth;
        return !tooDeep_;
    }
    bool leave() {
        --depth_;
        return true;
    }

    std::size_t depth_ = 0;
    bool tooDeep_ = false;
};

// Texts that become parts of paths on the machine: a NUL character would cut the path short.
bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// A name that becomes one folder or file name: it must not climb out of the folder it is put in.
bool isPlainName(const std::string& name) { return name != "." && name != ".." && name.find('/') == std::string::npos && !holdsNul(name); }

// NUL characters shown as "\0" in a message.
std::string printable(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\0' ? std::string("\\0") : std::string(1, c);
    return out;
}

bool climbs(const std::string& path) {
    for (const auto& part : fs::path(path))
        if (part == "..") return true;
    return false;
}

void storeIntoDomain(const std::string& macPath, const Dictionary& values) {
    std::string file = Machine::shared().hostPath(macPath);
    auto stored = PropertyList::readFile(file);
    Dictionary contents = stored && stored->dictionary() ? *stored->dictionary() : Dictionary();
    for (const auto& [key, value] : values) contents.set(key, value);
    std::error_code ec;
    fs::create_directories(fs::path(file).parent_path(), ec);
    PropertyList::writeFile(contents, file);
}

}  // namespace

// Reads the JSON document into a Scenario; the first field of the wrong type or shape stops it with
// a message naming the field by its path ("applications[1].windows[0].frame").
class ScenarioReader {
public:
    explicit ScenarioReader(std::string& error) : error_(error) {}

    std::optional<Scenario> read(const json& document) {
        Scenario s;
        if (!document.is_object()) return fail("the scenario", "an object", document);
        bool ok = text(document, "name", "", s.name_) && timeMode(document, s) && osVersion(document, s) &&
                  optionalBool(document, "darkMode", "", s.darkMode_) && consoleUser(document, s) &&
                  screens(document, s) && applications(document, s) && optionalText(document, "frontmost", "", s.frontmost_) &&
                  domains(document, "preferences", s.preferences_) && domains(document, "appGroups", s.appGroups_) &&
                  permissions(document, s) && takenHotKeys(document, s) && panelAnswers(document, s) && timeline(document, s);
        if (!ok) return std::nullopt;
        return s;
    }

private:
    std::nullopt_t fail(const std::string& where, const std::string& expected, const json& got) {
        error_ = where + " must be " + expected + ", not " + kindName(got);
        return std::nullopt;
    }
    bool failField(const std::string& where, const std::string& expected, const json& got) {
        fail(where, expected, got);
        return false;
    }
    bool failText(std::string message) {
        error_ = std::move(message);
        return false;
    }
    static std::string path(const std::string& prefix, const std::string& key) { return prefix.empty() ? key : prefix + "." + key; }
    static std::string path(const std::string& prefix, std::size_t index) { return prefix + "[" + std::to_string(index) + "]"; }

    // Each reader leaves `out` untouched when the key is missing and fails when it has the wrong type.
    bool text(const json& o, const char* key, const std::string& where, std::string& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_string()) return failField(path(where, key), "text", *it);
        out = it->get<std::string>();
        return true;
    }
    bool optionalText(const json& o, const char* key, const std::string& where, std::optional<std::string>& out) {
        if (!o.contains(key)) return true;
        std::string value;
        if (!text(o, key, where, value)) return false;
        out = value;
        return true;
    }
    bool boolean(const json& o, const char* key, const std::string& where, bool& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_boolean()) return failField(path(where, key), "a truth value", *it);
        out = it->get<bool>();
        return true;
    }
    bool optionalBool(const json& o, const char* key, const std::string& where, std::optional<bool>& out) {
        if (!o.contains(key)) return true;
        bool value = false;
        if (!boolean(o, key, where, value)) return false;
        out = value;
        return true;
    }
    bool number(const json& o, const char* key, const std::string& where, double& out, double minimum) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_number() || it->get<double>() < minimum)
            return failField(path(where, key), minimum == 0 ? "a number of at least 0" : "a number", *it);
        out = it->get<double>();
        return true;
    }
    template <class T>
    bool unsignedInteger(const json& o, const char* key, const std::string& where, T& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        bool fits = it->is_number_unsigned() || (it->is_number_integer() && it->get<std::int64_t>() >= 0);
        if (!fits || it->get<std::uint64_t>() > std::numeric_limits<T>::max())
            return failField(path(where, key), "a whole number from 0 to " + std::to_string(std::numeric_limits<T>::max()), *it);
        out = static_cast<T>(it->get<std::uint64_t>());
        return true;
    }
    bool integer(const json& o, const char* key, const std::string& where, std::int64_t& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
            return failField(path(where, key), "a whole number", *it);
        out = it->get<std::int64_t>();
        return true;
    }
    // "title" (a page made from the title, the default), "none", {"color": "#RRGGBB" or
    // "#RRGGBBAA"} or {"file": "a PNG, relative to the scenario file"}.
    bool picture(const json& o, const std::string& where, PictureSource& out) {
        auto it = o.find("picture");
        if (it == o.end()) return true;
        std::string at = path(where, "picture");
        if (it->is_string()) {
            std::string kind = it->get<std::string>();
            if (kind != "title" && kind != "none") return failText(at + " must be \"title\", \"none\" or an object, not \"" + kind + "\"");
            out.kind = kind == "title" ? PictureSource::Kind::title : PictureSource::Kind::none;
            return true;
        }
        if (!it->is_object()) return failField(at, "\"title\", \"none\" or an object with color or file", *it);
        std::string color, file;
        if (!text(*it, "color", at, color) || !text(*it, "file", at, file)) return false;
        if (color.empty() == file.empty()) return failText(at + " must name either a color or a file");
        if (!file.empty()) {
            out.kind = PictureSource::Kind::file;
            out.file = file;
            return true;
        }
        auto rgba = hexColor(color);
        if (!rgba) return failText(at + ".color must be \"#RRGGBB\" or \"#RRGGBBAA\", not \"" + color + "\"");
        out.kind = PictureSource::Kind::solid;
        out.color = *rgba;
        return true;
    }
    static std::optional<std::uint32_t> hexColor(const std::string& text) {
        if (text.size() != 7 && text.size() != 9) return std::nullopt;
        if (text[0] != '#') return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 1; i < text.size(); ++i) {
            char c = text[i];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return text.size() == 7 ? (value << 8) | 0xff : value;
    }
    bool rect(const json& o, const char* key, const std::string& where, CGRect& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        bool ok = it->is_array() && it->size() == 4;
        for (std::size_t i = 0; ok && i < 4; ++i) ok = (*it)[i].is_number();
        if (!ok) return failField(path(where, key), "a list of four numbers [x, y, width, height]", *it);
        out = CGRect::make((*it)[0].get<double>(), (*it)[1].get<double>(), (*it)[2].get<double>(), (*it)[3].get<double>());
        return true;
    }
    // A list of objects under `key`, each handed to `each` with its index.
    bool objects(const json& o, const char* key, const std::string& where, const std::function<bool(const json&, const std::string&)>& each) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_array()) return failField(path(where, key), "a list", *it);
        for (std::size_t i = 0; i < it->size(); ++i) {
            std::string at = path(path(where, key), i);
            if (!(*it)[i].is_object()) return failField(at, "an object", (*it)[i]);
            if (!each((*it)[i], at)) return false;
        }
        return true;
    }

    bool timeMode(const json& o, Scenario& s) {
        std::string mode = "virtual";
        if (!text(o, "time", "", mode)) return false;
        if (mode != "virtual" && mode != "real") return failText("time must be \"virtual\" or \"real\", not \"" + mode + "\"");
        s.timeMode_ = mode == "real" ? Scenario::TimeMode::realTime : Scenario::TimeMode::virtualTime;
        return true;
    }

    // The home folder is "/Users/<name>": the name must not lead anywhere else.
    bool consoleUser(const json& o, Scenario& s) {
        if (!optionalText(o, "consoleUser", "", s.consoleUser_)) return false;
        if (!s.consoleUser_ || isPlainName(*s.consoleUser_)) return true;
        return failText("consoleUser must be a user name without \"/\", NUL characters, \".\" or \"..\", not \"" +
                        printable(*s.consoleUser_) + "\"");
    }

    // An installed bundle is written where its path says: only into the Mac's own folders of the
    // machine. A path that is only named (a process without a bundle) may lie anywhere.
    bool bundlePath(const ScenarioApplication& app, const std::string& at) {
        const std::string& path = app.path;
        if (path[0] != '/' || holdsNul(path) || climbs(path))
            return failText(at + ".path must be an absolute path without \"..\" or NUL characters, not \"" + printable(path) + "\"");
        if (app.installed && !Machine::isInMacArea(path))
            return failText(at + ".path of an installed application must lie in /Applications, /Library, /System, /Users, /Volumes or "
                                 "/private, not \"" + path + "\"");
        return true;
    }

    bool osVersion(const json& o, Scenario& s) {
        std::string version;
        if (!o.contains("os")) return true;
        if (!text(o, "os", "", version)) return false;
        int parts[3] = {0, 0, 0};
        std::istringstream in(version);
        std::string part;
        int count = 0;
        while (std::getline(in, part, '.')) {
            bool digits = !part.empty() && part.size() < 6 && part.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || count == 3) return failText("os must be a version like \"15.1\" or \"14.7.2\", not \"" + version + "\"");
            parts[count++] = std::stoi(part);
        }
        if (count < 2) return failText("os must be a version like \"15.1\" or \"14.7.2\", not \"" + version + "\"");
        s.osVersion_ = OSVersion{parts[0], parts[1], parts[2]};
        return true;
    }

    bool screens(const json& o, Scenario& s) {
        bool ok = objects(o, "screens", "", [&](const json& item, const std::string& at) {
            Screen screen;
            screen.displayID = static_cast<std::uint32_t>(s.screens_.size() + 1);
            if (!unsignedInteger(item, "displayID", at, screen.displayID) || !rect(item, "frame", at, screen.frame)) return false;
            if (!item.contains("frame")) return failText(at + ".frame is missing");
            screen.visibleFrame = screen.frame;
            if (!rect(item, "visibleFrame", at, screen.visibleFrame) || !boolean(item, "builtIn", at, screen.builtIn) ||
                !number(item, "backingScale", at, screen.backingScale, 0))
                return false;
            s.screens_.push_back(screen);
            return true;
        });
        if (ok && o.contains("screens") && s.screens_.empty()) return failText("screens must list at least one screen");
        return ok;
    }

    bool applications(const json& o, Scenario& s) {
        return objects(o, "applications", "", [&](const json& item, const std::string& at) {
            ScenarioApplication app;
            std::string policy = "regular";
            if (!text(item, "bundleIdentifier", at, app.bundleIdentifier) || !text(item, "name", at, app.name) ||
                !text(item, "path", at, app.path) || !text(item, "version", at, app.version) ||
                !text(item, "activationPolicy", at, policy) || !boolean(item, "installed", at, app.installed) ||
                !boolean(item, "running", at, app.running))
                return false;
            if (app.name.empty()) return failText(at + ".name is missing");
            if (app.path.empty()) app.path = "/Applications/" + app.name + ".app";
            if (!bundlePath(app, at)) return false;
            if (policy == "regular" || policy == "accessory" || policy == "prohibited")
                app.activationPolicy = policy == "regular" ? 0 : (policy == "accessory" ? 1 : 2);
            else
                return failText(at + ".activationPolicy must be \"regular\", \"accessory\" or \"prohibited\", not \"" + policy + "\"");
            bool windowsRead = objects(item, "windows", at, [&](const json& w, const std::string& windowAt) {
                Window window;
                if (!unsignedInteger(w, "number", windowAt, window.number) || !text(w, "title", windowAt, window.title) ||
                    !rect(w, "frame", windowAt, window.frame) || !boolean(w, "minimized", windowAt, window.minimized) ||
                    !boolean(w, "fullScreen", windowAt, window.fullScreen) || !integer(w, "level", windowAt, window.level) ||
                    !picture(w, windowAt, window.source))
                    return false;
                app.windows.push_back(window);
                return true;
            });
            if (windowsRead) s.applications_.push_back(app);
            return windowsRead;
        });
    }

    bool permissions(const json& o, Scenario& s) {
        auto it = o.find("permissions");
        if (it == o.end()) return true;
        if (!it->is_object()) return failField("permissions", "an object", *it);
        for (const auto& [name, value] : it->items())
            if (name != "accessibility") return failText("permissions has an unknown permission \"" + name + "\" (known: accessibility)");
        return optionalBool(*it, "accessibility", "permissions", s.accessibility_);
    }

    bool takenHotKeys(const json& o, Scenario& s) {
        return objects(o, "takenHotKeys", "", [&](const json& item, const std::string& at) {
            TakenHotKey taken;
            if (!unsignedInteger(item, "keyCode", at, taken.keyCode) || !unsignedInteger(item, "modifierFlags", at, taken.modifierFlags) ||
                !text(item, "owner", at, taken.owner) || !boolean(item, "enabled", at, taken.enabled))
                return false;
            if (!item.contains("keyCode")) return failText(at + ".keyCode is missing");
            s.takenHotKeys_.push_back(taken);
            return true;
        });
    }

    bool panelAnswers(const json& o, Scenario& s) {
        return objects(o, "panelAnswers", "", [&](const json& item, const std::string& at) {
            if (item.size() != 1) return failText(at + " must hold exactly one of choose, cancel, pressAccessoryButton");
            PanelAnswer answer;
            if (item.contains("choose")) {
                if (!text(item, "choose", at, answer.path)) return false;
                if (answer.path.empty() || answer.path[0] != '/') return failText(at + ".choose must be an absolute path");
                answer.kind = PanelAnswer::Kind::choose;
            } else if (item.contains("cancel")) {
                if (!item["cancel"].is_boolean() || !item["cancel"].get<bool>()) return failField(at + ".cancel", "true", item["cancel"]);
                answer.kind = PanelAnswer::Kind::cancel;
            } else if (item.contains("pressAccessoryButton")) {
                if (!unsignedInteger(item, "pressAccessoryButton", at, answer.buttonIndex)) return false;
                answer.kind = PanelAnswer::Kind::pressAccessoryButton;
            } else {
                return failText(at + " must hold exactly one of choose, cancel, pressAccessoryButton");
            }
            s.panelAnswers_.push_back(answer);
            return true;
        });
    }

    // Stored defaults: an object from domain (or group) name to an object of property-list values.
    bool domains(const json& o, const char* key, Dictionary& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_object()) return failField(key, "an object", *it);
        for (const auto& [domain, contents] : it->items()) {
            std::string at = path(key, domain);
            if (domain.empty() || !isPlainName(domain))
                return failText(std::string(key) + " has a domain name that is empty, \".\" or \"..\", or holds \"/\" or NUL characters: \"" +
                                printable(domain) + "\"");
            if (!contents.is_object()) return failField(at, "an object", contents);
            Value value;
            if (!propertyListValue(contents, at, value)) return false;
            out.set(domain, value);
        }
        return true;
    }

    // JSON into the values a property list holds.
    bool propertyListValue(const json& v, const std::string& at, Value& out) {
        switch (v.type()) {
            case json::value_t::boolean: out = v.get<bool>(); return true;
            case json::value_t::number_integer: out = v.get<std::int64_t>(); return true;
            case json::value_t::number_unsigned: {
                // Property-list integers are signed 64-bit: a larger number would be stored as another.
                auto u = v.get<std::uint64_t>();
                if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return failText(at + " is larger than a property-list integer can hold");
                out = static_cast<std::int64_t>(u);
                return true;
            }
            case json::value_t::number_float: out = v.get<double>(); return true;
            case json::value_t::string: out = v.get<std::string>(); return true;
            case json::value_t::array: {
                Array array;
                for (std::size_t i = 0; i < v.size(); ++i) {
                    Value element;
                    if (!propertyListValue(v[i], path(at, i), element)) return false;
                    array.push_back(std::move(element));
                }
                out = std::move(array);
                return true;
            }
            case json::value_t::object: {
                Dictionary dictionary;
                for (const auto& [k, item] : v.items()) {
                    Value element;
                    if (!propertyListValue(item, path(at, k), element)) return false;
                    dictionary.set(k, std::move(element));
                }
                out = std::move(dictionary);
                return true;
            }
            default: return failText(at + " is null, which a property list cannot hold");
        }
    }

    bool timeline(const json& o, Scenario& s) {
        return objects(o, "timeline", "", [&](const json& item, const std::string& at) {
            ScenarioEvent event;
            std::string type;
            if (!number(item, "at", at, event.at, 0) || !text(item, "type", at, type)) return false;
            static const std::pair<const char*, ScenarioEvent::Type> kTypes[] = {
                {"keyDown", ScenarioEvent::Type::keyDown},
                {"keyUp", ScenarioEvent::Type::keyUp},
                {"flagsChanged", ScenarioEvent::Type::flagsChanged},
                {"quitApp", ScenarioEvent::Type::quitApp},
                {"postDistributedNotification", ScenarioEvent::Type::postDistributedNotification},
                {"darkMode", ScenarioEvent::Type::darkMode},
                {"storeDefaults", ScenarioEvent::Type::storeDefaults},
            };
            bool known = false;
            for (const auto& [typeName, value] : kTypes) {
                if (type == typeName) {
                    event.type = value;
                    known = true;
                }
            }
            if (!known)
                return failText(at +
                                ".type must be one of keyDown, keyUp, flagsChanged, quitApp, postDistributedNotification, darkMode, "
                                "storeDefaults, not \"" + type + "\"");
            if (!unsignedInteger(item, "keyCode", at, event.keyCode) || !unsignedInteger(item, "modifierFlags", at, event.modifierFlags) ||
                !boolean(item, "repeat", at, event.isARepeat) || !boolean(item, "dark", at, event.dark))
                return false;
            const char* targetKey = event.type == ScenarioEvent::Type::quitApp                       ? "bundleIdentifier"
                                    : event.type == ScenarioEvent::Type::postDistributedNotification ? "name"
                                    : event.type == ScenarioEvent::Type::storeDefaults               ? "domain"
                                                                                                     : nullptr;
            if (targetKey) {
                if (!text(item, targetKey, at, event.target)) return false;
                if (event.target.empty()) return failText(at + "." + targetKey + " is missing");
                if (event.type == ScenarioEvent::Type::storeDefaults && !isPlainName(event.target))
                    return failText(at + ".domain is \".\" or \"..\", or holds \"/\" or NUL characters: \"" + printable(event.target) + "\"");
            }
            if (event.type == ScenarioEvent::Type::storeDefaults) {
                auto values = item.find("values");
                if (values == item.end()) return failText(at + ".values is missing");
                if (!values->is_object()) return failField(at + ".values", "an object", *values);
                Value stored;
                if (!propertyListValue(*values, at + ".values", stored)) return false;
                event.values = *stored.dictionary();
            }
            s.timeline_.push_back(event);
            return true;
        });
    }

    std::string& error_;
};

std::string ScenarioEvent::description() const {
    switch (type) {
        case Type::keyDown: return "key down " + std::to_string(keyCode) + " flags " + hexFlags(modifierFlags) + (isARepeat ? " (repeat)" : "");
        case Type::keyUp: return "key up " + std::to_string(keyCode) + " flags " + hexFlags(modifierFlags);
        case Type::flagsChanged: return "modifier flags " + hexFlags(modifierFlags);
        case Type::quitApp: return "quit app " + target;
        case Type::postDistributedNotification: return "post distributed notification " + target;
        case Type::darkMode: return dark ? "dark mode on" : "dark mode off";
        case Type::storeDefaults: {
            std::string keys;
            for (const auto& [key, value] : values) keys += (keys.empty() ? "" : ", ") + key;
            return "store defaults " + target + ": " + keys;
        }
    }
    return {};
}

Result<Scenario> Scenario::parse(const std::string& text) {
    json document;
    try {
        NestingCheck nesting;
        json::sax_parse(text, &nesting);
        if (nesting.tooDeep())
            return Result<Scenario>::failure("nested deeper than " + std::to_string(Value::kMaxNestingDepth) + " levels");
        document = json::parse(text);
    } catch (const json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 2, column 3: ..." without the tag.
        std::string what = e.what();
        auto tagEnd = what.find("] ");
        return Result<Scenario>::failure("not valid JSON: " + (tagEnd == std::string::npos ? what : what.substr(tagEnd + 2)));
    }
    std::string error;
    auto scenario = ScenarioReader(error).read(document);
    if (!scenario) return Result<Scenario>::failure(error);
    return std::move(*scenario);
}

Result<Scenario> Scenario::load(const std::string& hostPath) {
    std::error_code ec;
    if (fs::is_directory(hostPath, ec)) return Result<Scenario>::failure("scenario " + hostPath + ": is a folder, not a file");
    auto text = ReadHostFile(hostPath);
    if (!text) return Result<Scenario>::failure("scenario " + hostPath + ": cannot be read");
    auto scenario = parse(*text);
    if (!scenario) return Result<Scenario>::failure("scenario " + hostPath + ": " + scenario.error());
    // Picture files are named relative to the scenario file.
    fs::path folder = fs::path(hostPath).parent_path();
    Scenario loaded = *scenario;
    for (auto& app : loaded.applications_)
        for (auto& window : app.windows)
            if (window.source.kind == PictureSource::Kind::file && fs::path(window.source.file).is_relative())
                window.source.file = (folder / window.source.file).lexically_normal().string();
    return loaded;
}

const std::string& Scenario::defaultJSON() {
    static const std::string text = kDefaultScenario;
    return text;
}

Scenario Scenario::builtIn() {
    // The built-in text is part of the program and is tested; it always parses.
    return *parse(defaultJSON());
}

void Scenario::apply(Machine& machine) const {
    if (osVersion_) machine.setOSVersion(*osVersion_);
    if (consoleUser_) {
        machine.setConsoleUser(*consoleUser_);
        if (!machine.user(*consoleUser_)) machine.addUser({*consoleUser_, 501, "/Users/" + *consoleUser_});
    }
    std::error_code ec;
    fs::create_directories(machine.hostPath(machine.homeDirectory() + "/Library/Preferences"), ec);
    if (darkMode_) machine.setDarkMode(*darkMode_);
    if (!screens_.empty()) machine.setScreens(screens_);
    if (accessibility_) Permissions::shared().setGranted(Permissions::Kind::accessibility, *accessibility_);
    for (const auto& taken : takenHotKeys_) HotKeyTable::shared().addTaken(taken);
    for (const auto& answer : panelAnswers_) FilePanels::shared().pushAnswer(answer);

    // Where the user defaults read them: app-group suites live in their group's container.
    for (const Dictionary* domains : {&preferences_, &appGroups_})
        for (const auto& [domain, contents] : *domains) seedDomain(NSUserDefaults::domainFilePath(domain), contents);

    for (const auto& app : applications_) {
        if (app.installed) {
            Dictionary info{{"CFBundleName", app.name}, {"CFBundleDisplayName", app.name}, {"CFBundleExecutable", app.name},
                            {"CFBundlePackageType", "APPL"}};
            if (!app.bundleIdentifier.empty()) info.set("CFBundleIdentifier", app.bundleIdentifier);
            if (!app.version.empty()) info.set("CFBundleShortVersionString", app.version);
            if (app.activationPolicy == 1) info.set("LSUIElement", true);
            if (app.activationPolicy == 2) info.set("LSBackgroundOnly", true);
            installBundle(app.path, info);
        }
        if (!app.running) continue;
        Process process;
        process.bundleIdentifier = app.bundleIdentifier;
        process.bundlePath = app.path;
        process.localizedName = app.name;
        process.activationPolicy = app.activationPolicy;
        std::int32_t pid = machine.addProcess(process);
        for (Window window : app.windows) {
            window.ownerPid = pid;
            machine.addWindow(window);
        }
        if (frontmost_ && *frontmost_ == app.bundleIdentifier) machine.setFrontmostProcess(pid);
    }
}

void Scenario::scheduleTimeline(std::function<void(const ScenarioEvent&)> observer, std::function<void()> done) const {
    double start = Clock::monotonic();
    double end = start;
    for (const auto& event : timeline_) {
        RunLoop::main().performAt(start + event.at, [event, observer] {
            if (observer) observer(event);
            perform(event);
        });
        end = std::max(end, start + event.at);
    }
    // Queued after the events, so at the same deadline it runs after the last of them.
    if (done) RunLoop::main().performAt(end, std::move(done));
}

void Scenario::perform(const ScenarioEvent& event) {
    Machine& machine = Machine::shared();
    switch (event.type) {
        case ScenarioEvent::Type::keyDown: machine.keyDown(event.keyCode, event.modifierFlags, event.isARepeat); break;
        case ScenarioEvent::Type::keyUp: machine.keyUp(event.keyCode, event.modifierFlags); break;
        case ScenarioEvent::Type::flagsChanged: machine.flagsChanged(event.modifierFlags); break;
        case ScenarioEvent::Type::quitApp:
            for (const auto& process : machine.processes())
                if (process.bundleIdentifier == event.target) machine.terminateProcess(process.pid);
            break;
        // As a sibling application posts it: no object, no user info, delivered at once.
        case ScenarioEvent::Type::postDistributedNotification:
            NSDistributedNotificationCenter::defaultCenter()->postNotificationName(event.target, std::nullopt, true);
            break;
        case ScenarioEvent::Type::darkMode: machine.setDarkMode(event.dark); break;
        // As a sibling application stores them: into the domain's file, keys it does not name kept.
        case ScenarioEvent::Type::storeDefaults: storeIntoDomain(NSUserDefaults::domainFilePath(event.target), event.values); break;
    }
}

}  // namespace mac::sim
