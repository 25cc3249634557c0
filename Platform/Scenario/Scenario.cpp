/*
 * Builds a simulated machine from a JSON scenario and plays the scenario's timeline on it.
 * Scenario::parse first runs NestingCheck over the raw text, then parses the text fully and hands
 * the tree to ScenarioReader, which fills the Scenario's fields key by key and stops at the first
 * bad field with a message naming its path. load adds file reading and resolves picture paths
 * against the scenario's folder. apply then configures the Machine and the shared servers from
 * those fields. scheduleTimeline queues each event on the main run loop, where perform and
 * performWindowEvent turn it into calls on the machine, its window server and the accessibility
 * server.
 */
#include "Scenario/Scenario.h"

#include <algorithm>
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
#include "Sim/SystemProcesses.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace mac::sim {

namespace {

// The text that builtIn parses. It uses only keys a scenario file may hold, so it goes through
// exactly the same checks as a loaded file.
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
     "windows": [{"number": 201, "title": "Downloads", "frame": [120, 160, 900, 560]}]},
    {"bundleIdentifier": "com.apple.Safari", "name": "Safari", "path": "/Applications/Safari.app",
     "windows": [{"number": 202, "title": "Start Page", "frame": [60, 40, 1400, 980]},
                 {"number": 203, "title": "Documentation", "frame": [1900, 80, 1600, 1200]}]},
    {"bundleIdentifier": "com.apple.Notes", "name": "Notes", "path": "/Applications/Notes.app",
     "windows": [{"number": 204, "title": "Notes", "frame": [300, 200, 1000, 700]}]},
    {"bundleIdentifier": "com.apple.Terminal", "name": "Terminal", "path": "/Applications/Utilities/Terminal.app",
     "windows": [{"title": "user — zsh — 80×24", "frame": [2100, 300, 740, 480]},
                 {"title": "user — build — 120×40", "frame": [400, 100, 1100, 760], "fullScreen": false}]}
  ],
  "frontmost": "com.apple.Safari",
  "systemProcesses": true,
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
  "permissions": {"accessibility": true, "screenRecording": true},
  "timeline": [
    {"at": 0.2, "type": "focusWindow", "window": 204},
    {"at": 0.4, "type": "focusWindow", "window": 203},
    {"at": 0.6, "type": "focusWindow", "window": 201},
    {"at": 0.8, "type": "focusWindow", "window": 202},
    {"at": 1.0, "type": "flagsChanged", "modifierFlags": 524288},
    {"at": 1.1, "type": "keyDown", "keyCode": 48, "modifierFlags": 524288},
    {"at": 1.2, "type": "keyUp", "keyCode": 48, "modifierFlags": 524288},
    {"at": 1.6, "type": "keyDown", "keyCode": 48, "modifierFlags": 524288},
    {"at": 1.7, "type": "keyUp", "keyCode": 48, "modifierFlags": 524288},
    {"at": 2.1, "type": "keyDown", "keyCode": 124, "modifierFlags": 524288},
    {"at": 2.2, "type": "keyUp", "keyCode": 124, "modifierFlags": 524288},
    {"at": 2.6, "type": "flagsChanged", "modifierFlags": 0},
    {"at": 4.0, "type": "quitApp", "bundleIdentifier": "cn.mirelon.Zorvo"}
  ]
})json";

// The icon a scenario gives an application, inside its bundle's resources.
constexpr const char* kIconFile = "AppIcon.png";
// Width and height of an icon drawn from a "title" or colour source. An icon copied from a file
// keeps the file's own size.
constexpr int kIconPixels = 256;

// Names a JSON value's kind for error messages. Signed, unsigned and floating values all fall to
// the default, so each reads as "a number".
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

// Formats flags as lower-case hex with a 0x prefix for event descriptions; for example, 255 gives
// "0xff".
std::string hexFlags(std::uint64_t flags) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(flags));
    return buffer;
}

// Uses the stream's default number formatting, so a point prints as [12.5, 40] rather than with
// fixed decimals.
std::string pointText(CGPoint p) {
    std::ostringstream out;
    out << "[" << p.x << ", " << p.y << "]";
    return out.str();
}

// Returns the first process in the machine's list with this bundle identifier; newestProcess keeps
// the last one instead. An empty identifier matches only processes whose identifier is also empty.
std::optional<std::int32_t> pidOf(const std::string& bundleIdentifier) {
    for (const auto& p : Machine::shared().processes())
        if (p->bundleIdentifier == bundleIdentifier) return p->pid;
    return std::nullopt;
}

// A fault of a named application that does not run matches nothing.
void inject(const ScenarioFault& f) {
    // Works on a copy, so the stored ScenarioFault keeps its bundle identifier unresolved. The pid
    // is looked up at each injection, whether at apply or when a timeline event fires, and -1 is
    // stored when no process of that application exists.
    AXFault fault = f.fault;
    if (!f.bundleIdentifier.empty()) fault.pid = pidOf(f.bundleIdentifier).value_or(-1);
    AccessibilityServer::shared().addFault(fault);
}

// Stored defaults are seeds: a domain file already on the machine stays as it is, so a tool that
// relaunches itself boots on the machine its first instance left behind.
void seedDomain(const std::string& macPath, const Value& contents) {
    // Maps the Mac path onto the host file that backs it. Both the existence test and the write
    // use that host file.
    std::string file = Machine::shared().hostPath(macPath);
    std::error_code ec;
    // With an error code, exists reports false on failure, so a location that cannot be examined
    // is treated as absent and written. Errors from create_directories are likewise left for
    // writeFile to meet.
    if (fs::exists(file, ec)) return;
    fs::create_directories(fs::path(file).parent_path(), ec);
    PropertyList::writeFile(contents, file);
}

// The Info.plist of a scenario's application, and its icon file when it has one.
void install(Machine& machine, const ScenarioApplication& app) {
    // The executable and both display names all come from app.name. The bundle identifier and
    // version are added only when given, so an empty value is left out of the plist rather than
    // stored empty.
    Dictionary info{{"CFBundleName", app.name}, {"CFBundleDisplayName", app.name}, {"CFBundleExecutable", app.name},
                    {"CFBundlePackageType", "APPL"}};
    if (!app.bundleIdentifier.empty()) info.set("CFBundleIdentifier", app.bundleIdentifier);
    if (!app.version.empty()) info.set("CFBundleShortVersionString", app.version);
    // Policies 1 and 2 are the numbers ScenarioReader::applications gives to "accessory" and
    // "prohibited". Policy 0 ("regular") adds neither key.
    if (app.activationPolicy == 1) info.set("LSUIElement", true);
    if (app.activationPolicy == 2) info.set("LSBackgroundOnly", true);
    // The plist names the icon whenever the source is anything other than none, even if copying or
    // drawing the icon below later fails.
    if (app.icon && app.icon->kind != PictureSource::Kind::none) info.set("CFBundleIconFile", kIconFile);
    installBundle(app.path, info);
    if (!app.icon || app.icon->kind == PictureSource::Kind::none) return;
    // The icon is written under the bundle's Contents/Resources on the host, after installBundle
    // has created the bundle.
    std::string file = machine.hostPath(app.path) + "/Contents/Resources/" + kIconFile;
    std::error_code ec;
    if (app.icon->kind == PictureSource::Kind::file) {
        // A missing or damaged file leaves the bundle without a readable icon.
        fs::copy_file(app.icon->file, file, fs::copy_options::overwrite_existing, ec);
    } else if (auto picture = MakePicture(*app.icon, app.name, kIconPixels, kIconPixels)) {
        // A title or colour source is drawn at kIconPixels by kIconPixels and saved as a PNG. If
        // MakePicture or bitmap yields nothing, no file is written.
        if (auto pixels = picture->bitmap()) pixels->writePNGFile(file, 0, 0, kIconPixels, kIconPixels);
    }
}

// Each window is taken by value, so the scenario's list stays untouched; only the copy receives
// the owner pid before joining the machine.
void openWindows(Machine& machine, const ScenarioApplication& app, std::int32_t pid) {
    for (Window window : app.windows) {
        window.ownerPid = pid;
        machine.addWindow(window);
    }
}

// Starts the application's process; its windows open with it once it has finished launching.
void startApplication(Machine& machine, const ScenarioApplication& app, bool finished) {
    Process process;
    process.bundleIdentifier = app.bundleIdentifier;
    process.bundlePath = app.path;
    process.executablePath = app.executable;
    process.localizedName = app.name;
    process.activationPolicy = app.activationPolicy;
    process.terminateOutcome = app.onQuit;
    process.finishedLaunching = finished;
    process.menuBar = app.menuBar;
    // addProcess hands out the pid, so marking the process hung and opening its windows must both
    // come after this call.
    std::int32_t pid = machine.addProcess(process);
    if (app.hung) AccessibilityServer::shared().setHung(pid, true);
    // A process that is still launching gets no windows here; a later finishLaunch event opens
    // them through perform.
    if (finished) openWindows(machine, app, pid);
}

// The most recently started process of the application.
std::optional<std::int32_t> newestProcess(Machine& machine, const std::string& bundleIdentifier) {
    // The scan keeps overwriting pid, so the last matching entry in machine.processes() wins.
    std::optional<std::int32_t> pid;
    for (const auto& p : machine.processes())
        if (p->bundleIdentifier == bundleIdentifier) pid = p->pid;
    return pid;
}

// A scenario nested deeper than stored values may nest is refused before it is read: reading and
// converting it recurse. The check runs on the parser's events and keeps nothing.
class NestingCheck : public nlohmann::json_sax<json> {
public:
    // Read by parse after sax_parse returns, to tell a refused depth apart from other stops.
    bool tooDeep() const { return tooDeep_; }

    // Scalars and keys never change the depth and always let parsing continue.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // Objects and arrays count alike, so [[{}]] reaches depth 3.
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Returning false ends this pass without an exception. The json::parse that follows meets the
    // same error and throws it, so malformed text is reported there.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter() {
        // Sets tooDeep_ on the first level beyond Value::kMaxNestingDepth and returns false, which
        // halts the parser there. Once set, the flag is never cleared.
        tooDeep_ = ++depth_ > Value::kMaxNestingDepth;
        return !tooDeep_;
    }
    // The parser sends end events only for containers it has opened, so every call here follows a
    // matching enter.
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
    // Every other byte is copied unchanged; a NUL becomes a backslash followed by 0, so the rest
    // of the name stays visible in the message.
    std::string out;
    for (char c : text) out += c == '\0' ? std::string("\\0") : std::string(1, c);
    return out;
}

// Compares each path element, so "/a/../b" climbs while "/a/..b" does not. A lone "." element is
// allowed.
bool climbs(const std::string& path) {
    for (const auto& part : fs::path(path))
        if (part == "..") return true;
    return false;
}

// Merges rather than seeds: the stored file is read, each given key overwrites its value, and
// other keys are kept. A missing or unreadable file, or one whose top level is not a dictionary,
// starts from an empty dictionary and is then written over.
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
    // Holds a reference to the caller's string, which must outlive the reader. Each failure writes
    // its message there, and read then returns nullopt.
    explicit ScenarioReader(std::string& error) : error_(error) {}

    std::optional<Scenario> read(const json& document) {
        Scenario s;
        if (!document.is_object()) return fail("the scenario", "an object", document);
        // The && chain stops at the first reader that fails, so error_ holds exactly one message.
        // applications must come before timeline, because launchApp events are checked against
        // s.applications_.
        bool ok = text(document, "name", "", s.name_) && timeMode(document, s) && osVersion(document, s) &&
                  optionalBool(document, "darkMode", "", s.darkMode_) && consoleUser(document, s) &&
                  boolean(document, "systemProcesses", "", s.systemProcesses_) && screens(document, s) && applications(document, s) &&
                  optionalText(document, "frontmost", "", s.frontmost_) &&
                  domains(document, "preferences", s.preferences_) && domains(document, "appGroups", s.appGroups_) &&
                  accessibility(document, s) && permissions(document, s) && takenHotKeys(document, s) && panelAnswers(document, s) &&
                  timeline(document, s);
        if (!ok) return std::nullopt;
        return s;
    }

private:
    // Returns nullopt so that read can return the result directly; failField wraps it for the
    // readers that return bool.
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
    // Builds the field paths used in messages. path("", "name") gives "name",
    // path("applications[1]", "windows") gives "applications[1].windows", and the index overload
    // appends "[0]" to that.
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
        // Presence is tested first because text leaves value empty for a missing key, which would
        // look the same as "". An explicit "" therefore still sets out.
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
    // Uses the same presence test as optionalText, so an explicit false is kept as false rather
    // than treated as absent.
    bool optionalBool(const json& o, const char* key, const std::string& where, std::optional<bool>& out) {
        if (!o.contains(key)) return true;
        bool value = false;
        if (!boolean(o, key, where, value)) return false;
        out = value;
        return true;
    }
    // Every caller here passes minimum 0, and the message then states the bound. JSON has no NaN,
    // so for a number the only rejection is falling below the minimum: -0.5 fails and 0 passes.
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
        // The parser stores non-negative integers as unsigned, so the signed test only admits
        // values it kept signed, and floats such as 3.0 fail both tests. With T = std::uint32_t,
        // 4294967295 is accepted and 4294967296 is refused.
        bool fits = it->is_number_unsigned() || (it->is_number_integer() && it->get<std::int64_t>() >= 0);
        if (!fits || it->get<std::uint64_t>() > std::numeric_limits<T>::max())
            return failField(path(where, key), "a whole number from 0 to " + std::to_string(std::numeric_limits<T>::max()), *it);
        out = static_cast<T>(it->get<std::uint64_t>());
        return true;
    }
    bool integer(const json& o, const char* key, const std::string& where, std::int64_t& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        // is_number_integer is also true for unsigned values, so an unsigned value above
        // INT64_MAX, such as 9223372036854775808, is refused here instead of being wrapped by
        // get<std::int64_t>.
        if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
            return failField(path(where, key), "a whole number", *it);
        out = it->get<std::int64_t>();
        return true;
    }
    // "title" (a page made from the title, the default), "none", {"color": "#RRGGBB" or
    // "#RRGGBBAA"} or {"file": "a PNG, relative to the scenario file"}.
    bool picture(const json& o, const char* key, const std::string& where, PictureSource& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        std::string at = path(where, key);
        // A string picks the kind outright, so any other string, even "file", is refused.
        if (it->is_string()) {
            std::string kind = it->get<std::string>();
            if (kind != "title" && kind != "none") return failText(at + " must be \"title\", \"none\" or an object, not \"" + kind + "\"");
            out.kind = kind == "title" ? PictureSource::Kind::title : PictureSource::Kind::none;
            return true;
        }
        if (!it->is_object()) return failField(at, "\"title\", \"none\" or an object with color or file", *it);
        std::string color, file;
        if (!text(*it, "color", at, color) || !text(*it, "file", at, file)) return false;
        // True when both keys or neither are given. An empty string counts as not given, so
        // {"color": ""} fails as naming neither.
        if (color.empty() == file.empty()) return failText(at + " must name either a color or a file");
        // The file is not looked at here; load later resolves a relative name against the
        // scenario's folder.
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
    // Reads the digits after "#" into one 32-bit value, most significant first, in either case.
    // Six digits get an opaque alpha byte appended, so "#102030" becomes 0x102030ff, while
    // "#10203040" stays 0x10203040.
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
    // Takes the four numbers as they are; a negative width or height is not refused here.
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
        // Items are visited in order and the walk stops at the first non-object item or the first
        // item `each` rejects, so the items before it may already have been stored.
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

    // Defaults to "virtual" when the key is absent, since text leaves mode unchanged. Any other
    // text, including "Real" in a different case, fails.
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
        // An absent user passes here; apply then leaves the machine's console user as it was.
        if (!s.consoleUser_ || isPlainName(*s.consoleUser_)) return true;
        return failText("consoleUser must be a user name without \"/\", NUL characters, \".\" or \"..\", not \"" +
                        printable(*s.consoleUser_) + "\"");
    }

    // An installed bundle is written where its path says: only into the Mac's own folders of the
    // machine. A path that is only named (a process without a bundle) may lie anywhere.
    bool bundlePath(const ScenarioApplication& app, const std::string& at) {
        // Callers reach this only with a non-empty path, so path[0] is always within range.
        const std::string& path = app.path;
        if (path[0] != '/' || holdsNul(path) || climbs(path))
            return failText(at + ".path must be an absolute path without \"..\" or NUL characters, not \"" + printable(path) + "\"");
        // Only installed bundles are confined, because install writes files at their path; the
        // path of a bundle that is not installed is only recorded.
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

    bool screens(const json& o, Scenario& s) { return screenList(o, "", s.screens_); }

    // The "screens" list of an object (the scenario's, or a timeline event's at `where`).
    bool screenList(const json& o, const std::string& where, std::vector<Screen>& screens) {
        bool ok = objects(o, "screens", where, [&](const json& item, const std::string& at) {
            Screen screen;
            // The display ID defaults to the screen's position counting from 1, so the second
            // screen without a displayID gets 2.
            screen.displayID = static_cast<std::uint32_t>(screens.size() + 1);
            if (!unsignedInteger(item, "displayID", at, screen.displayID) || !rect(item, "frame", at, screen.frame)) return false;
            // The frame is read before the presence test, so a frame of the wrong type gets the
            // type message first. A missing frame is then refused, because visibleFrame defaults
            // to it.
            if (!item.contains("frame")) return failText(at + ".frame is missing");
            screen.visibleFrame = screen.frame;
            if (!rect(item, "visibleFrame", at, screen.visibleFrame) || !boolean(item, "builtIn", at, screen.builtIn) ||
                !number(item, "backingScale", at, screen.backingScale, 0))
                return false;
            screens.push_back(screen);
            return true;
        });
        // An empty list is refused only when the key is present. A scenario without "screens"
        // leaves the machine's screens alone in apply.
        if (ok && o.contains("screens") && screens.empty()) return failText(path(where, "screens") + " must list at least one screen");
        return ok;
    }

    bool applications(const json& o, Scenario& s) {
        return objects(o, "applications", "", [&](const json& item, const std::string& at) {
            ScenarioApplication app;
            // These defaults apply when the keys are absent; both values are checked against their
            // fixed lists further down.
            std::string policy = "regular", onQuit = "quits";
            if (!text(item, "bundleIdentifier", at, app.bundleIdentifier) || !text(item, "name", at, app.name) ||
                !text(item, "path", at, app.path) || !text(item, "version", at, app.version) ||
                !text(item, "activationPolicy", at, policy) || !boolean(item, "installed", at, app.installed) ||
                !boolean(item, "running", at, app.running) || !boolean(item, "finishedLaunching", at, app.finishedLaunching) ||
                !text(item, "executable", at, app.executable) || !text(item, "onQuit", at, onQuit))
                return false;
            if (!boolean(item, "hung", at, app.hung) || !menus(item, at, app)) return false;
            // Checked after reading because the default bundle path and the standard menu bar are
            // both built from the name.
            if (app.name.empty()) return failText(at + ".name is missing");
            if (!app.executable.empty()) {
                // A bare executable has no bundle unless one is named as well.
                if (app.executable[0] != '/' || holdsNul(app.executable) || climbs(app.executable))
                    return failText(at + ".executable must be an absolute path without \"..\" or NUL characters, not \"" +
                                    printable(app.executable) + "\"");
                // A bare executable without a path becomes a plain process and is never installed,
                // whatever "installed" said.
                if (app.path.empty()) app.installed = false;
            } else if (app.path.empty()) {
                // With neither an executable nor a path, the bundle path is derived from the name:
                // "Tool" gives "/Applications/Tool.app". That path still goes through bundlePath,
                // so a name such as "../x" is refused there.
                app.path = "/Applications/" + app.name + ".app";
            }
            if (!app.path.empty() && !bundlePath(app, at)) return false;
            static const std::pair<const char*, Process::TerminateOutcome> kOutcomes[] = {
                {"quits", Process::TerminateOutcome::quits},
                {"refuses", Process::TerminateOutcome::refuses},
                {"asksAndStays", Process::TerminateOutcome::asksAndStays},
            };
            // Exact, case-sensitive lookup in the table above.
            auto outcome = std::find_if(std::begin(kOutcomes), std::end(kOutcomes), [&](const auto& o) { return onQuit == o.first; });
            if (outcome == std::end(kOutcomes)) return failText(at + ".onQuit must be \"quits\", \"refuses\" or \"asksAndStays\", not \"" + onQuit + "\"");
            app.onQuit = outcome->second;
            if (item.contains("icon")) {
                PictureSource icon;
                if (!picture(item, "icon", at, icon)) return false;
                app.icon = icon;
            }
            // Maps the three policies to 0, 1 and 2, the numbers that install turns into
            // Info.plist keys.
            if (policy == "regular" || policy == "accessory" || policy == "prohibited")
                app.activationPolicy = policy == "regular" ? 0 : (policy == "accessory" ? 1 : 2);
            else
                return failText(at + ".activationPolicy must be \"regular\", \"accessory\" or \"prohibited\", not \"" + policy + "\"");
            // The application is stored only after every one of its windows has been read cleanly.
            bool windowsRead = objects(item, "windows", at, [&](const json& w, const std::string& windowAt) {
                Window window;
                if (!unsignedInteger(w, "number", windowAt, window.number) || !text(w, "title", windowAt, window.title) ||
                    !rect(w, "frame", windowAt, window.frame) || !boolean(w, "minimized", windowAt, window.minimized) ||
                    !boolean(w, "fullScreen", windowAt, window.fullScreen) || !integer(w, "level", windowAt, window.level) ||
                    !picture(w, "picture", windowAt, window.source) || !windowExtras(w, windowAt, window))
                    return false;
                app.windows.push_back(window);
                return true;
            });
            if (windowsRead) s.applications_.push_back(app);
            return windowsRead;
        });
    }

    bool takenHotKeys(const json& o, Scenario& s) {
        return objects(o, "takenHotKeys", "", [&](const json& item, const std::string& at) {
            TakenHotKey taken;
            if (!unsignedInteger(item, "keyCode", at, taken.keyCode) || !unsignedInteger(item, "modifierFlags", at, taken.modifierFlags) ||
                !text(item, "owner", at, taken.owner) || !boolean(item, "enabled", at, taken.enabled))
                return false;
            // Presence is tested after the reads, so a keyCode of the wrong type gets the type
            // message rather than "missing".
            if (!item.contains("keyCode")) return failText(at + ".keyCode is missing");
            s.takenHotKeys_.push_back(taken);
            return true;
        });
    }

    static constexpr const char* kPanelAnswerKinds = "choose, confirm, cancel, pressAccessoryButton";

    bool panelAnswers(const json& o, Scenario& s) {
        return objects(o, "panelAnswers", "", [&](const json& item, const std::string& at) {
            // Counting keys first rejects an object naming two answer kinds, or one kind plus an
            // extra key. A single unknown key falls through to the final else.
            if (item.size() != 1) return failText(at + " must hold exactly one of " + kPanelAnswerKinds);
            PanelAnswer answer;
            if (item.contains("choose")) {
                if (!text(item, "choose", at, answer.path)) return false;
                // Only the leading slash is checked; the path is not looked up on the machine.
                if (answer.path.empty() || answer.path[0] != '/') return failText(at + ".choose must be an absolute path");
                answer.kind = PanelAnswer::Kind::choose;
            } else if (item.contains("confirm")) {
                // Only true is accepted; false and non-booleans get the same message.
                if (!item["confirm"].is_boolean() || !item["confirm"].get<bool>()) return failField(at + ".confirm", "true", item["confirm"]);
                answer.kind = PanelAnswer::Kind::confirm;
            } else if (item.contains("cancel")) {
                if (!item["cancel"].is_boolean() || !item["cancel"].get<bool>()) return failField(at + ".cancel", "true", item["cancel"]);
                answer.kind = PanelAnswer::Kind::cancel;
            } else if (item.contains("pressAccessoryButton")) {
                if (!unsignedInteger(item, "pressAccessoryButton", at, answer.buttonIndex)) return false;
                answer.kind = PanelAnswer::Kind::pressAccessoryButton;
            } else {
                return failText(at + " must hold exactly one of " + kPanelAnswerKinds);
            }
            s.panelAnswers_.push_back(answer);
            return true;
        });
    }

    // Stored defaults: an object from domain (or group) name to an object of property-list values.
    bool domains(const json& o, const char* key, Dictionary& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        // The key itself serves as the field path, because domains are read only at the top level.
        if (!it->is_object()) return failField(key, "an object", *it);
        for (const auto& [domain, contents] : it->items()) {
            std::string at = path(key, domain);
            // emptiness is tested separately because isPlainName accepts the empty string.
            if (domain.empty() || !isPlainName(domain))
                return failText(std::string(key) + " has a domain name that is empty, \".\" or \"..\", or holds \"/\" or NUL characters: \"" +
                                printable(domain) + "\"");
            if (!contents.is_object()) return failField(at, "an object", contents);
            Value value;
            // contents is known to be an object here, so the stored Value is always a dictionary.
            if (!propertyListValue(contents, at, value)) return false;
            out.set(domain, value);
        }
        return true;
    }

    // JSON into the values a property list holds.
    bool propertyListValue(const json& v, const std::string& at, Value& out) {
        // Recurses along with the JSON; NestingCheck has already bounded the depth. The path grows
        // at each level, so a null deep inside is reported as, for example, "preferences.d.list[2]
        // is null, ...".
        switch (v.type()) {
            case json::value_t::boolean: out = v.get<bool>(); return true;
            // Signed JSON integers reach here only when negative, because non-negative ones arrive
            // as unsigned; they fit int64 as they are.
            case json::value_t::number_integer: out = v.get<std::int64_t>(); return true;
            case json::value_t::number_unsigned: {
                // Property-list integers are signed 64-bit: a larger number would be stored as another.
                auto u = v.get<std::uint64_t>();
                if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return failText(at + " is larger than a property-list integer can hold");
                out = static_cast<std::int64_t>(u);
                return true;
            }
            // Floats stay floats: 1.0 is stored as a real and 1 as an integer.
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
                // ordered_json keeps keys in file order, so the dictionary receives them in the
                // order they were written.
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

    // The window fields beyond its frame: the Space, the title-bar buttons, a close that asks to save.
    bool windowExtras(const json& w, const std::string& at, Window& window) {
        // Each field, including each button flag below, is read only when present, so an absent
        // one keeps Window's own default.
        if (!unsignedInteger(w, "space", at, window.space) || !boolean(w, "asksToSave", at, window.asksToSaveOnClose)) return false;
        auto it = w.find("buttons");
        if (it == w.end()) return true;
        std::string where = path(at, "buttons");
        if (!it->is_object()) return failField(where, "an object", *it);
        return boolean(*it, "close", where, window.buttons.close) && boolean(*it, "minimize", where, window.buttons.minimize) &&
               boolean(*it, "fullScreen", where, window.buttons.fullScreen);
    }

    // "standard" (the default), "none", or a list of menus, each with its items.
    bool menus(const json& item, const std::string& at, ScenarioApplication& app) {
        // A missing key and "standard" both build the standard bar from the application's name,
        // which applications reads before calling this.
        auto it = item.find("menus");
        if (it == item.end() || (it->is_string() && it->get<std::string>() == "standard")) {
            app.menuBar = StandardMenuBar(app.name);
            return true;
        }
        // "none" leaves menuBar as ScenarioApplication constructed it.
        if (it->is_string() && it->get<std::string>() == "none") return true;
        if (!it->is_array()) return failField(path(at, "menus"), "\"standard\", \"none\" or a list of menus", *it);
        std::vector<MenuItem> bar;
        if (!menuItems(item, "menus", at, bar)) return false;
        app.menuBar = std::move(bar);
        return true;
    }
    bool menuItems(const json& o, const char* key, const std::string& where, std::vector<MenuItem>& out, int depth = 0) {
        // Real menus nest a few levels; a deeper file is refused before it can exhaust the stack.
        constexpr int kMaxMenuDepth = 16;
        // Depth 0 is the bar itself, and each nested "items" list is read at depth + 1. The test
        // runs before the key is looked up, so an item whose own list would sit at depth 17 fails
        // even when it has no "items".
        if (depth > kMaxMenuDepth) return failText(where + " nests menus deeper than " + std::to_string(kMaxMenuDepth) + " levels");
        return objects(o, key, where, [&](const json& m, const std::string& at) {
            MenuItem item;
            std::string action = "none";
            std::int64_t modifiers = 0;
            if (!text(m, "title", at, item.title) || !text(m, "key", at, item.commandCharacter) || !integer(m, "modifiers", at, modifiers) ||
                !boolean(m, "enabled", at, item.enabled) || !text(m, "action", at, action) || !menuItems(m, "items", at, item.submenu, depth + 1))
                return false;
            // Assigned only when the key is present, so otherwise commandModifiers keeps its
            // default.
            if (m.contains("modifiers")) item.commandModifiers = modifiers;
            static const std::pair<const char*, MenuItem::Action> kActions[] = {
                {"none", MenuItem::Action::none},           {"close", MenuItem::Action::close}, {"minimize", MenuItem::Action::minimize},
                {"fullScreen", MenuItem::Action::fullScreen}, {"hide", MenuItem::Action::hide},   {"quit", MenuItem::Action::quit}};
            auto found = std::find_if(std::begin(kActions), std::end(kActions), [&](const auto& a) { return action == a.first; });
            if (found == std::end(kActions))
                return failText(at + ".action must be one of none, close, minimize, fullScreen, hide, quit, not \"" + action + "\"");
            item.action = found->second;
            out.push_back(std::move(item));
            return true;
        });
    }

    // Unlike the other readers, a missing key is an error, because every event that reads a point
    // needs one. It also reads sizes, with width in x and height in y.
    bool point(const json& o, const char* key, const std::string& where, CGPoint& out) {
        auto it = o.find(key);
        if (it == o.end()) return failText(path(where, key) + " is missing");
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            return failField(path(where, key), "a list of two numbers", *it);
        out = CGPoint{(*it)[0].get<double>(), (*it)[1].get<double>()};
        return true;
    }

    // An injected failure: which calls (bundleIdentifier, window, role, name, call) and what they
    // answer (error, or a value of the wrong kind), and how often (times).
    bool fault(const json& f, const std::string& at, ScenarioFault& out) {
        // call defaults to "any" and error to the code out.fault already holds. window and times
        // are applied only when present, so the fault keeps its defaults otherwise.
        std::string call = "any";
        std::uint32_t window = 0;
        std::int64_t times = 0, error = out.fault.error;
        if (!text(f, "bundleIdentifier", at, out.bundleIdentifier) || !unsignedInteger(f, "window", at, window) ||
            !text(f, "role", at, out.fault.role) || !text(f, "name", at, out.fault.name) || !text(f, "call", at, call) ||
            !integer(f, "error", at, error) || !integer(f, "times", at, times))
            return false;
        if (f.contains("window")) out.fault.window = window;
        if (f.contains("times")) {
            if (times <= 0) return failText(at + ".times must be a positive whole number");
            // Positive counts are capped at 1 << 30 so the int cannot overflow: 5000000000 becomes
            // 1073741824.
            out.fault.times = static_cast<int>(std::min<std::int64_t>(times, 1 << 30));
        }
        // Runs even when error is absent, so the default taken from out.fault must also be a
        // negative int32.
        if (error >= 0 || error < std::numeric_limits<std::int32_t>::min()) return failText(at + ".error must be a negative error code");
        out.fault.error = static_cast<std::int32_t>(error);
        static const std::pair<const char*, AXFault::Call> kCalls[] = {{"any", AXFault::Call::any},
                                                                       {"read", AXFault::Call::read},
                                                                       {"write", AXFault::Call::write},
                                                                       {"action", AXFault::Call::action},
                                                                       {"observe", AXFault::Call::observe}};
        auto found = std::find_if(std::begin(kCalls), std::end(kCalls), [&](const auto& c) { return call == c.first; });
        if (found == std::end(kCalls)) return failText(at + ".call must be one of any, read, write, action, observe, not \"" + call + "\"");
        out.fault.call = found->second;
        auto value = f.find("value");
        if (value == f.end()) return true;
        std::string where = path(at, "value");
        // Integers are tested before other numbers, so 3 substitutes an integer and 3.5 a real.
        if (value->is_boolean())
            out.fault.value = value->get<bool>();
        else if (value->is_number_integer())
            out.fault.value = value->get<std::int64_t>();
        else if (value->is_number())
            out.fault.value = value->get<double>();
        else if (value->is_string())
            out.fault.value = value->get<std::string>();
        else if (value->is_object() && value->size() == 1 && (value->contains("point") || value->contains("size"))) {
            CGPoint p;
            bool isPoint = value->contains("point");
            // The object holds exactly one key, point or size. Both are read as two numbers, and a
            // size is rebuilt from the pair.
            if (!point(*value, isPoint ? "point" : "size", where, p)) return false;
            out.fault.value = isPoint ? AXSubstitute(p) : AXSubstitute(CGSize{p.x, p.y});
        } else
            return failField(where, "a truth value, number, text, {\"point\": [x, y]} or {\"size\": [w, h]}", *value);
        return true;
    }

    bool accessibility(const json& o, Scenario& s) {
        auto it = o.find("accessibility");
        if (it == o.end()) return true;
        if (!it->is_object()) return failField("accessibility", "an object", *it);
        // Each delay is optional and must be at least 0 seconds; apply passes on only the delays
        // that were given.
        const std::pair<const char*, std::optional<double>*> delays[] = {
            {"minimizeDelay", &s.minimizeDelay_}, {"fullScreenDelay", &s.fullScreenDelay_}, {"messagingTimeout", &s.messagingTimeout_}};
        for (const auto& [key, out] : delays) {
            if (!it->contains(key)) continue;
            double seconds = 0;
            if (!number(*it, key, "accessibility", seconds, 0)) return false;
            *out = seconds;
        }
        // Faults are kept in file order, and apply injects them in that order.
        return objects(*it, "faults", "accessibility", [&](const json& f, const std::string& at) {
            ScenarioFault parsed;
            if (!fault(f, at, parsed)) return false;
            s.faults_.push_back(std::move(parsed));
            return true;
        });
    }

    // The fields of the window and Accessibility events.
    bool windowEvent(const json& item, const std::string& at, ScenarioEvent& event) {
        using T = ScenarioEvent::Type;
        // These events target an existing window by number. openWindow is not in the list, because
        // its "window" is a whole window object, read below.
        switch (event.type) {
            case T::focusWindow:
            case T::closeWindow:
            case T::moveWindow:
            case T::resizeWindow:
            case T::retitleWindow:
            case T::minimizeWindow:
            case T::deminimizeWindow:
                if (!item.contains("window")) return failText(at + ".window is missing");
                if (!unsignedInteger(item, "window", at, event.window)) return false;
                break;
            default: break;
        }
        switch (event.type) {
            case T::moveWindow:
            case T::moveMouse:
            case T::click:
            case T::mouseDown:
            case T::mouseDrag:
            // Moves and mouse events need a position. resizeWindow below also keeps its size in
            // event.point, x as width and y as height, and performWindowEvent reads it back that
            // way.
            case T::mouseUp: return point(item, "position", at, event.point);
            case T::resizeWindow: return point(item, "size", at, event.point);
            case T::retitleWindow: return text(item, "title", at, event.title);
            case T::switchSpace:
                // switchSpace needs the key present; unsignedInteger alone would accept its
                // absence.
                if (!item.contains("space")) return failText(at + ".space is missing");
                return unsignedInteger(item, "space", at, event.space);
            case T::openWindow: {
                auto w = item.find("window");
                // The target application comes from bundleIdentifier, which the caller reads. This
                // reads the window's own fields with the same readers as a scenario window, so the
                // same defaults apply.
                if (w == item.end() || !w->is_object()) return failText(at + ".window must be a window object");
                std::string where = path(at, "window");
                Window& window = event.newWindow;
                return unsignedInteger(*w, "number", where, window.number) && text(*w, "title", where, window.title) &&
                       rect(*w, "frame", where, window.frame) && boolean(*w, "minimized", where, window.minimized) &&
                       boolean(*w, "fullScreen", where, window.fullScreen) && integer(*w, "level", where, window.level) &&
                       picture(*w, "picture", where, window.source) && windowExtras(*w, where, window);
            }
            // Uses the same reader as the scenario's accessibility faults, so a timeline fault is
            // checked the same way.
            case T::failAccessibility: return fault(item, at, event.fault);
            // performWindowEvent passes this flag to setHung, so one event can hang or release an
            // application.
            case T::hangApp: return boolean(item, "hung", at, event.hung);
            default: return true;
        }
    }


    // The permissions the user has given the tool: an object from permission name to a truth value.
    bool permissions(const json& o, Scenario& s) {
        auto it = o.find("permissions");
        if (it == o.end()) return true;
        if (!it->is_object()) return failField("permissions", "an object", *it);
        for (const auto& [name, value] : it->items()) {
            // Each name is resolved by Permissions::kindNamed, and the message lists the names
            // given in kKnownPermissions.
            auto kind = Permissions::kindNamed(name);
            if (!kind) return failText("permissions has an unknown permission \"" + name + "\" (" + kKnownPermissions + ")");
            if (!value.is_boolean()) return failField("permissions." + name, "a truth value", value);
            // Kept as a list in file order, and apply sets each permission in turn.
            s.permissions_.emplace_back(*kind, value.get<bool>());
        }
        return true;
    }

    bool permissionName(const json& item, const std::string& at, ScenarioEvent& event) {
        std::string name;
        if (!text(item, "permission", at, name)) return false;
        // An absent key leaves name empty, so a missing permission and an empty one share this
        // message.
        if (name.empty()) return failText(at + ".permission is missing");
        auto kind = Permissions::kindNamed(name);
        if (!kind) return failText(at + ".permission must name a permission (" + kKnownPermissions + "), not \"" + name + "\"");
        event.permission = *kind;
        return true;
    }

    static constexpr const char* kKnownPermissions = "known: accessibility, screenRecording, fullDiskAccess";

    bool timeline(const json& o, Scenario& s) {
        return objects(o, "timeline", "", [&](const json& item, const std::string& at) {
            ScenarioEvent event;
            std::string type;
            // at is a number of seconds after scheduleTimeline is called and must be at least 0.
            // An absent type stays empty and fails below as unknown.
            if (!number(item, "at", at, event.at, 0) || !text(item, "type", at, type)) return false;
            static const std::pair<const char*, ScenarioEvent::Type> kTypes[] = {
                {"keyDown", ScenarioEvent::Type::keyDown},
                {"keyUp", ScenarioEvent::Type::keyUp},
                {"flagsChanged", ScenarioEvent::Type::flagsChanged},
                {"quitApp", ScenarioEvent::Type::quitApp},
                {"postDistributedNotification", ScenarioEvent::Type::postDistributedNotification},
                {"darkMode", ScenarioEvent::Type::darkMode},
                {"activateApp", ScenarioEvent::Type::activateApp},
                {"focusWindow", ScenarioEvent::Type::focusWindow},
                {"openWindow", ScenarioEvent::Type::openWindow},
                {"closeWindow", ScenarioEvent::Type::closeWindow},
                {"moveWindow", ScenarioEvent::Type::moveWindow},
                {"resizeWindow", ScenarioEvent::Type::resizeWindow},
                {"retitleWindow", ScenarioEvent::Type::retitleWindow},
                {"minimizeWindow", ScenarioEvent::Type::minimizeWindow},
                {"deminimizeWindow", ScenarioEvent::Type::deminimizeWindow},
                {"switchSpace", ScenarioEvent::Type::switchSpace},
                {"moveMouse", ScenarioEvent::Type::moveMouse},
                {"click", ScenarioEvent::Type::click},
                {"mouseDown", ScenarioEvent::Type::mouseDown},
                {"mouseDrag", ScenarioEvent::Type::mouseDrag},
                {"mouseUp", ScenarioEvent::Type::mouseUp},
                {"failAccessibility", ScenarioEvent::Type::failAccessibility},
                {"hangApp", ScenarioEvent::Type::hangApp},
                {"launchApp", ScenarioEvent::Type::launchApp},
                {"finishLaunch", ScenarioEvent::Type::finishLaunch},
                {"hideApp", ScenarioEvent::Type::hideApp},
                {"showApp", ScenarioEvent::Type::showApp},
                {"grantPermission", ScenarioEvent::Type::grantPermission},
                {"revokePermission", ScenarioEvent::Type::revokePermission},
                {"storeDefaults", ScenarioEvent::Type::storeDefaults},
                {"changeScreens", ScenarioEvent::Type::changeScreens},
            };
            bool known = false;
            // Type names are unique, so the scan sets the type at most once.
            for (const auto& [typeName, value] : kTypes) {
                if (type == typeName) {
                    event.type = value;
                    known = true;
                }
            }
            if (!known) {
                std::string names;
                // Lists every name in table order, separated by commas, for the message.
                for (const auto& [typeName, value] : kTypes) names += std::string(names.empty() ? "" : ", ") + typeName;
                return failText(at + ".type must be one of " + names + ", not \"" + type + "\"");
            }
            // These fields are read for every type, so a stray keyCode on a quitApp event is
            // accepted if it is well typed; only the types that use them give them meaning.
            if (!unsignedInteger(item, "keyCode", at, event.keyCode) || !unsignedInteger(item, "modifierFlags", at, event.modifierFlags) ||
                !boolean(item, "repeat", at, event.isARepeat) || !boolean(item, "dark", at, event.dark) ||
                !boolean(item, "finished", at, event.finished))
                return false;
            using T = ScenarioEvent::Type;
            // Events that act on an application take it from bundleIdentifier, a notification
            // takes its name, and storeDefaults takes its domain, all into event.target. Other
            // types have no target key.
            bool namesApp = event.type == T::quitApp || event.type == T::activateApp || event.type == T::openWindow || event.type == T::hangApp ||
                            event.type == T::launchApp || event.type == T::finishLaunch || event.type == T::hideApp || event.type == T::showApp;
            const char* targetKey = namesApp                                          ? "bundleIdentifier"
                                    : event.type == T::postDistributedNotification ? "name"
                                    : event.type == T::storeDefaults               ? "domain"
                                                                                   : nullptr;
            // windowEvent runs before the target is read, so its missing-field messages come
            // first.
            if (!windowEvent(item, at, event)) return false;
            if (targetKey) {
                if (!text(item, targetKey, at, event.target)) return false;
                if (event.target.empty()) return failText(at + "." + targetKey + " is missing");
                // The domain becomes a file name, so it gets the same check as the domains under
                // preferences and appGroups.
                if (event.type == ScenarioEvent::Type::storeDefaults && !isPlainName(event.target))
                    return failText(at + ".domain is \".\" or \"..\", or holds \"/\" or NUL characters: \"" + printable(event.target) + "\"");
            }
            if (event.type == ScenarioEvent::Type::storeDefaults) {
                auto values = item.find("values");
                if (values == item.end()) return failText(at + ".values is missing");
                if (!values->is_object()) return failField(at + ".values", "an object", *values);
                Value stored;
                if (!propertyListValue(*values, at + ".values", stored)) return false;
                // values was checked to be an object, so the converted Value holds a dictionary.
                event.values = *stored.dictionary();
            }
            // Launching starts an application the scenario describes, with its windows.
            if (event.type == ScenarioEvent::Type::launchApp &&
                std::none_of(s.applications_.begin(), s.applications_.end(), [&](const ScenarioApplication& a) { return a.bundleIdentifier == event.target; }))
                return failText(at + ".bundleIdentifier names no application of the scenario: \"" + event.target + "\"");
            bool permissionChange = event.type == ScenarioEvent::Type::grantPermission || event.type == ScenarioEvent::Type::revokePermission;
            if (permissionChange && !permissionName(item, at, event)) return false;
            // The key must be present here; screenList then also refuses an empty list.
            if (event.type == ScenarioEvent::Type::changeScreens) {
                if (!item.contains("screens")) return failText(at + ".screens is missing");
                if (!screenList(item, at, event.screens)) return false;
            }
            // Events are kept in file order and are not sorted by at; scheduleTimeline gives each
            // its own deadline.
            s.timeline_.push_back(event);
            return true;
        });
    }

    std::string& error_;
};

std::string ScenarioEvent::description() const {
    // Each type produces a one-line text. The return after the switch is reached only for a value
    // outside the enum.
    switch (type) {
        case Type::keyDown: return "key down " + std::to_string(keyCode) + " flags " + hexFlags(modifierFlags) + (isARepeat ? " (repeat)" : "");
        case Type::keyUp: return "key up " + std::to_string(keyCode) + " flags " + hexFlags(modifierFlags);
        case Type::flagsChanged: return "modifier flags " + hexFlags(modifierFlags);
        case Type::quitApp: return "quit app " + target;
        case Type::postDistributedNotification: return "post distributed notification " + target;
        case Type::darkMode: return dark ? "dark mode on" : "dark mode off";
        case Type::storeDefaults: {
            std::string keys;
            // Keys are joined in the dictionary's order, separated by commas.
            for (const auto& [key, value] : values) keys += (keys.empty() ? "" : ", ") + key;
            return "store defaults " + target + ": " + keys;
        }
        case Type::launchApp: return "launch app " + target + (finished ? "" : " (still launching)");
        case Type::finishLaunch: return "finish launch " + target;
        case Type::hideApp: return "hide app " + target;
        case Type::showApp: return "show app " + target;
        case Type::activateApp: return "activate app " + target;
        case Type::focusWindow: return "focus window " + std::to_string(window);
        case Type::openWindow: return "open window \"" + newWindow.title + "\" of " + target;
        case Type::closeWindow: return "close window " + std::to_string(window);
        case Type::moveWindow: return "move window " + std::to_string(window) + " to " + pointText(point);
        case Type::resizeWindow: return "resize window " + std::to_string(window) + " to " + pointText(point);
        case Type::retitleWindow: return "retitle window " + std::to_string(window) + " \"" + title + "\"";
        case Type::minimizeWindow: return "minimize window " + std::to_string(window);
        case Type::deminimizeWindow: return "deminimize window " + std::to_string(window);
        case Type::switchSpace: return "switch to space " + std::to_string(space);
        case Type::moveMouse: return "move mouse to " + pointText(point);
        case Type::click: return "click at " + pointText(point);
        case Type::mouseDown: return "mouse down at " + pointText(point);
        case Type::mouseDrag: return "drag mouse to " + pointText(point);
        case Type::mouseUp: return "mouse up at " + pointText(point);
        case Type::failAccessibility:
            // Names the attribute the fault targets, or "calls" when it has no name, followed by
            // its application when one is given.
            return "fail accessibility " + (fault.fault.name.empty() ? std::string("calls") : fault.fault.name) +
                   (fault.bundleIdentifier.empty() ? "" : " of " + fault.bundleIdentifier);
        case Type::hangApp: return (hung ? "hang app " : "unhang app ") + target;
        case Type::grantPermission: return "grant " + Permissions::name(permission);
        case Type::revokePermission: return "revoke " + Permissions::name(permission);
        // Switches to the singular for exactly one screen, so 2 gives "2 screens" and 1 gives "1
        // screen".
        case Type::changeScreens: return "the screens change: " + std::to_string(screens.size()) + (screens.size() == 1 ? " screen" : " screens");
    }
    return {};
}

// Two passes over the text: the event-only NestingCheck refuses documents that are too deep before
// json::parse builds a tree recursively, and ScenarioReader then fills the Scenario.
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
    // On failure the reader leaves exactly one message in error.
    auto scenario = ScenarioReader(error).read(document);
    if (!scenario) return Result<Scenario>::failure(error);
    return std::move(*scenario);
}

Result<Scenario> Scenario::load(const std::string& hostPath) {
    std::error_code ec;
    // A folder is refused before reading, so the message says so instead of reporting a read
    // failure.
    if (fs::is_directory(hostPath, ec)) return Result<Scenario>::failure("scenario " + hostPath + ": is a folder, not a file");
    auto text = ReadHostFile(hostPath);
    if (!text) return Result<Scenario>::failure("scenario " + hostPath + ": cannot be read");
    auto scenario = parse(*text);
    if (!scenario) return Result<Scenario>::failure("scenario " + hostPath + ": " + scenario.error());
    // Picture files are named relative to the scenario file.
    fs::path folder = fs::path(hostPath).parent_path();
    // Copied out of the Result so that its picture paths can be rewritten.
    Scenario loaded = *scenario;
    auto resolve = [&](PictureSource& source) {
        // Only relative file sources change. With the scenario at /s/a.json, "icons/x.png" becomes
        // "/s/icons/x.png" and "../y.png" becomes "/y.png"; absolute paths stay as they are.
        if (source.kind == PictureSource::Kind::file && fs::path(source.file).is_relative())
            source.file = (folder / source.file).lexically_normal().string();
    };
    for (auto& app : loaded.applications_) {
        for (auto& window : app.windows) resolve(window.source);
        if (app.icon) resolve(*app.icon);
    }
    return loaded;
}

const std::string& Scenario::defaultJSON() {
    // Converted once, on first use, and shared afterwards.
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
        // A console user the machine does not know is added with user ID 501 and home
        // /Users/<name>. consoleUser passed isPlainName, so that home stays directly under /Users.
        if (!machine.user(*consoleUser_)) machine.addUser({*consoleUser_, 501, "/Users/" + *consoleUser_});
    }
    std::error_code ec;
    // Made after the console user is set, and before any domain is seeded, in the home directory
    // the machine reports at this point.
    fs::create_directories(machine.hostPath(machine.homeDirectory() + "/Library/Preferences"), ec);
    if (darkMode_) machine.setDarkMode(*darkMode_);
    if (!screens_.empty()) machine.setScreens(screens_);
    // Permissions, taken hot keys and panel answers go to their shared servers in file order.
    for (const auto& [kind, granted] : permissions_) Permissions::shared().setGranted(kind, granted);
    for (const auto& taken : takenHotKeys_) HotKeyTable::shared().addTaken(taken);
    for (const auto& answer : panelAnswers_) FilePanels::shared().pushAnswer(answer);

    // Where the user defaults read them: app-group suites live in their group's container.
    for (const Dictionary* domains : {&preferences_, &appGroups_})
        for (const auto& [domain, contents] : *domains) seedDomain(NSUserDefaults::domainFilePath(domain), contents);

    // The system's own processes start before the user's applications.
    if (systemProcesses_) StartSystemProcesses(machine);
    // Each application is installed before its process starts, and one that is not running is only
    // installed. The frontmost one is chosen as soon as its process starts.
    for (const auto& app : applications_) {
        if (app.installed) install(machine, app);
        if (!app.running) continue;
        startApplication(machine, app, app.finishedLaunching);
        if (frontmost_ && *frontmost_ == app.bundleIdentifier)
            if (auto pid = newestProcess(machine, app.bundleIdentifier)) machine.setFrontmostProcess(*pid);
    }
    auto& accessibility = AccessibilityServer::shared();
    if (minimizeDelay_) accessibility.setMinimizeDelay(*minimizeDelay_);
    if (fullScreenDelay_) accessibility.setFullScreenDelay(*fullScreenDelay_);
    if (messagingTimeout_) accessibility.setMessagingTimeout(std::nullopt, *messagingTimeout_);
    // Injected last, after every application has started, so a fault naming a running application
    // resolves to its pid.
    for (const auto& f : faults_) inject(f);
}

void Scenario::scheduleTimeline(std::function<void(const ScenarioEvent&)> observer, std::function<void()> done) const {
    double start = Clock::monotonic();
    // end tracks the latest deadline within the horizon: events at 0.5 and 2.0 give end = start +
    // 2.0, and with no events done runs at start.
    double end = start;
    // A shared snapshot held by the closures, which capture nothing from this Scenario, so events
    // can still start described applications after the Scenario is gone.
    auto applications = std::make_shared<const std::vector<ScenarioApplication>>(applications_);
    for (const auto& event : timeline_) {
        // Each closure holds its own copy of the event and the observer, and the observer sees the
        // event before it takes effect.
        RunLoop::main().performAt(start + event.at, [event, observer, applications] {
            if (observer) observer(event);
            perform(event, applications);
        });
        // An event further off than virtual time ever moves in one step never comes: the timeline is
        // done without it, so a tool waiting for it idles on real time instead of racing ahead.
        if (event.at <= RunLoop::kVirtualHorizon) end = std::max(end, start + event.at);
    }
    // Queued after the events, so at the same deadline it runs after the last of them.
    if (done) RunLoop::main().performAt(end, std::move(done));
}

void Scenario::perform(const ScenarioEvent& event, const Applications& applications) {
    Machine& machine = Machine::shared();
    // described is the scenario's own description of the target application, used where a process
    // must be started or windows opened. An empty target never matches.
    auto described = std::find_if(applications->begin(), applications->end(),
                                  [&](const ScenarioApplication& a) { return !a.bundleIdentifier.empty() && a.bundleIdentifier == event.target; });
    // Every running process of the application the event names.
    auto eachProcess = [&](const std::function<void(const Process&)>& act) {
        for (const auto& process : machine.processes())
            if (process->bundleIdentifier == event.target) act(*process);
    };
    switch (event.type) {
        case ScenarioEvent::Type::keyDown: machine.keyDown(event.keyCode, event.modifierFlags, event.isARepeat); break;
        case ScenarioEvent::Type::keyUp: machine.keyUp(event.keyCode, event.modifierFlags); break;
        case ScenarioEvent::Type::flagsChanged: machine.flagsChanged(event.modifierFlags); break;
        // Ends every process with the target identifier, not only the newest.
        case ScenarioEvent::Type::quitApp: eachProcess([&](const Process& p) { machine.endProcess(p.pid); }); break;
        // As a sibling application posts it: no object, no user info, delivered at once.
        case ScenarioEvent::Type::postDistributedNotification:
            NSDistributedNotificationCenter::defaultCenter()->postNotificationName(event.target, std::nullopt, true);
            break;
        case ScenarioEvent::Type::darkMode: machine.setDarkMode(event.dark); break;
        // A launch made by the user: the application starts in front.
        case ScenarioEvent::Type::launchApp:
            // The reader refuses a launchApp that names no described application, so this only
            // guards the lookup.
            if (described == applications->end()) break;
            startApplication(machine, *described, event.finished);
            // The new process comes to the front; among several processes with that identifier,
            // the last one listed wins.
            if (auto pid = newestProcess(machine, event.target)) machine.setFrontmostProcess(*pid);
            break;
        case ScenarioEvent::Type::finishLaunch:
            // Only processes not yet finished are marked, so a repeated finishLaunch does not open
            // the windows twice.
            eachProcess([&](const Process& p) {
                if (p.finishedLaunching) return;
                machine.setProcessFinishedLaunching(p.pid);
                if (described != applications->end()) openWindows(machine, *described, p.pid);
            });
            break;
        case ScenarioEvent::Type::hideApp: eachProcess([&](const Process& p) { machine.setProcessHidden(p.pid, true); }); break;
        case ScenarioEvent::Type::showApp: eachProcess([&](const Process& p) { machine.setProcessHidden(p.pid, false); }); break;
        // As a sibling application stores them: into the domain's file, keys it does not name kept.
        case ScenarioEvent::Type::storeDefaults: storeIntoDomain(NSUserDefaults::domainFilePath(event.target), event.values); break;
        // As the user does it in System Settings' privacy panes.
        case ScenarioEvent::Type::grantPermission: Permissions::shared().setGranted(event.permission, true); break;
        case ScenarioEvent::Type::revokePermission: Permissions::shared().setGranted(event.permission, false); break;
        // Window, mouse, Space, screen and accessibility events go to performWindowEvent.
        default: performWindowEvent(event); break;
    }
}

// The window server's side of the timeline: what the applications and the user do to windows.
void Scenario::performWindowEvent(const ScenarioEvent& event) {
    Machine& machine = Machine::shared();
    WindowServer& windows = machine.windowServer();
    // The first listed process of the target. Only activateApp, openWindow and hangApp use it;
    // other events carry no target and ignore it.
    auto pid = pidOf(event.target);
    // Sets the flag through windows.update, which takes the window number and a function that
    // edits the window.
    auto setMinimized = [&](bool minimized) { windows.update(event.window, [minimized](Window& w) { w.minimized = minimized; }); };
    switch (event.type) {
        case ScenarioEvent::Type::activateApp:
            if (pid) machine.setFrontmostProcess(*pid);
            break;
        // As a click on it would: its application comes forward, then the window, out of the Dock if need be.
        case ScenarioEvent::Type::focusWindow:
            // An unknown window number does nothing. Otherwise the owner comes to the front first,
            // and then the window is ordered front and unminimized.
            if (auto w = windows.window(event.window)) {
                machine.setFrontmostProcess(w->ownerPid);
                windows.orderFront(w->number);
                setMinimized(false);
            }
            break;
        case ScenarioEvent::Type::openWindow:
            // A window for an application that is not running is dropped.
            if (pid) {
                Window w = event.newWindow;
                w.ownerPid = *pid;
                windows.addWindow(w);
            }
            break;
        case ScenarioEvent::Type::closeWindow: windows.removeWindow(event.window); break;
        case ScenarioEvent::Type::moveWindow: windows.update(event.window, [&](Window& w) { w.frame.origin = event.point; }); break;
        case ScenarioEvent::Type::resizeWindow:
            // event.point carries the size, with x as width and y as height, as windowEvent read
            // it.
            windows.update(event.window, [&](Window& w) { w.frame.size = CGSize{event.point.x, event.point.y}; });
            break;
        case ScenarioEvent::Type::retitleWindow: windows.update(event.window, [&](Window& w) { w.title = event.title; }); break;
        case ScenarioEvent::Type::minimizeWindow: setMinimized(true); break;
        case ScenarioEvent::Type::deminimizeWindow: setMinimized(false); break;
        case ScenarioEvent::Type::switchSpace:
            // The window server gets the new Space before the machine is told, so the machine is
            // notified only once the change is in place.
            windows.setActiveSpace(event.space);
            machine.activeSpaceDidChange();
            break;
        case ScenarioEvent::Type::changeScreens: machine.setScreens(event.screens); break;
        case ScenarioEvent::Type::moveMouse: machine.mouseMoved(event.point); break;
        case ScenarioEvent::Type::click: machine.click(event.point); break;
        case ScenarioEvent::Type::mouseDown: machine.mouseDown(event.point); break;
        case ScenarioEvent::Type::mouseDrag: machine.mouseDragged(event.point); break;
        case ScenarioEvent::Type::mouseUp: machine.mouseUp(event.point); break;
        case ScenarioEvent::Type::failAccessibility: inject(event.fault); break;
        case ScenarioEvent::Type::hangApp:
            // An application that is not running is left alone.
            if (pid) AccessibilityServer::shared().setHung(*pid, event.hung);
            break;
        default: break;
    }
}

}  // namespace mac::sim
