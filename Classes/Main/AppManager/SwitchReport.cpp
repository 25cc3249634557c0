/*
 * Formats switch entries and hot keys in two ways, as a sentence for people and as Value records,
 * and sends each event to Reporter with both. describe and record both get the application through
 * runningAppOf, so an entry's name and bundle identifier come from the same ApplicationModel. Each
 * event function builds its field dictionary and text and passes them to Reporter::report;
 * closingBecause is the exception and only prints. switchList and targetMoved return at once when
 * the reporter is disabled, because they build text for entries; the other events always call
 * report.
 */
#include "Main/AppManager/SwitchReport.h"

#include <cstdio>

#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"
#include "Main/Reporter.h"

namespace zorvo {

namespace {
// Uses "(no name)" when the application has no localized name and drops the parentheses when it
// has no bundle identifier: name "Editor" with identifier "a.b" gives "Editor (a.b)", and with no
// identifier just "Editor".
std::string nameAndIdentifier(const mac::NSRunningApplication& app) {
    std::string name = app.localizedName().value_or("(no name)");
    auto identifier = app.bundleIdentifier();
    return identifier ? name + " (" + *identifier + ")" : name;
}

// Accepts null so that entries whose application is gone can be passed; a null app and a missing
// identifier both give the empty Value, which records carry as null.
mac::Value identifierValue(const mac::NSRunningApplication* app) {
    auto identifier = app ? app->bundleIdentifier() : std::nullopt;
    return identifier ? mac::Value(*identifier) : mac::Value();
}

// The running application an entry belongs to, if it still has one.
std::shared_ptr<mac::NSRunningApplication> runningAppOf(const DisplayModel& entry) {
    // An app entry holds its ApplicationModel directly; a window entry reaches it through its
    // window model's app(), which may be null and then leaves the entry with no running
    // application.
    std::shared_ptr<ApplicationModel> app = entry.isApp() ? entry.appModel() : entry.windowModel()->app();
    return app ? app->runningApp() : nullptr;
}

}  // namespace

// Reports tell what the list knows of a window and never ask it: an application that has stopped
// answering holds up no report.
std::string SwitchReport::describe(const std::shared_ptr<DisplayModel>& entry) {
    // A null entry reads as "nothing", so callers can pass an absent target without checking it
    // first.
    if (!entry) return "nothing";
    auto app = runningAppOf(*entry);
    // "(gone)" marks an entry whose application model or running application is missing; the entry
    // is still described, and its kind and window fields come from the entry itself.
    std::string name = app ? app->localizedName().value_or("(no name)") : "(gone)";
    if (entry->isApp()) return name + " (no windows)";
    const auto& window = *entry->windowModel();
    auto title = window.knownTitle();
    // The title is quoted only when the window model knows one: Editor "Notes" (window 12) versus
    // Editor (window 12).
    return name + (title ? " \"" + *title + "\"" : "") + " (window " + std::to_string(window.knownWindowNumber()) + ")";
}

mac::Value SwitchReport::record(const std::shared_ptr<DisplayModel>& entry) {
    // No entry gives the empty Value, so fields such as "activated" hold null.
    if (!entry) return {};
    auto app = runningAppOf(*entry);
    // An app entry carries no window fields; its bundleId is null once its application is gone.
    if (entry->isApp()) return mac::Dictionary{{"kind", "app"}, {"bundleId", identifierValue(app.get())}};
    const auto& window = *entry->windowModel();
    auto title = window.knownTitle();
    return mac::Dictionary{{"kind", "window"},
                           {"number", static_cast<std::int64_t>(window.knownWindowNumber())},
                           {"title", title ? mac::Value(*title) : mac::Value()},
                           {"bundleId", identifierValue(app.get())}};
}

void SwitchReport::appTracked(const mac::NSRunningApplication& app) {
    Reporter::report("appTracked", {{"bundleId", identifierValue(&app)}}, "tracking " + nameAndIdentifier(app));
}

void SwitchReport::appNotTracked(const mac::NSRunningApplication& app, const std::string& reason) {
    Reporter::report("appNotTracked", {{"bundleId", identifierValue(&app)}, {"reason", reason}},
                     "not tracking " + nameAndIdentifier(app) + ": " + reason);
}

void SwitchReport::appDropped(const mac::NSRunningApplication& app) {
    Reporter::report("appDropped", {{"bundleId", identifierValue(&app)}}, "no longer tracking " + nameAndIdentifier(app));
}

std::string SwitchReport::describe(const std::shared_ptr<kz::KZShortcut>& hotKey) {
    if (!hotKey) return "no hot key";
    char flags[32];
    // The flags are written in hexadecimal, as in 0x80000; 32 bytes fit "0x", the sixteen hex
    // digits of any 64-bit value and the terminator.
    std::snprintf(flags, sizeof flags, "0x%llx", static_cast<unsigned long long>(hotKey->modifierFlags()));
    return "hot key " + hotKey->modifierFlagsString() + hotKey->keyCodeString() + " (key code " + std::to_string(hotKey->keyCode()) +
           ", modifier flags " + flags + ")";
}

mac::Dictionary SwitchReport::hotKeyFields(const std::shared_ptr<kz::KZShortcut>& hotKey) {
    if (!hotKey) return {};
    // With no hot key the dictionary is empty, so the hotKeyRegistered record then holds only
    // "registered".
    return {{"hotKey", mac::Dictionary{{"keyCode", hotKey->keyCode()}, {"modifierFlags", hotKey->modifierFlags()}}}};
}

void SwitchReport::hotKeyRegistered(const std::shared_ptr<kz::KZShortcut>& hotKey, bool registered, bool waiting) {
    mac::Dictionary fields = hotKeyFields(hotKey);
    fields.set("registered", registered);
    // waitingForTrust is added only when set, so in the usual case the record has no such key
    // rather than a false value.
    if (waiting) fields.set("waitingForTrust", true);
    // The tests run in order: a missing hot key comes before registered, and registered before
    // waiting, so waiting changes the text only for a registration that was not made.
    std::string text = !hotKey      ? "the settings hold no switcher hot key: the switcher cannot be opened"
                       : registered ? "switcher " + describe(hotKey) + " registered system-wide"
                       : waiting    ? "switcher " + describe(hotKey) + " waits for Accessibility: it works once the user grants it"
                                    : "switcher " + describe(hotKey) + " refused (another program holds it): the tool has no hot key";
    Reporter::report("hotKeyRegistered", fields, text);
}

void SwitchReport::hotKeyPressed(const std::shared_ptr<kz::KZShortcut>& hotKey) {
    Reporter::report("hotKeyPressed", hotKeyFields(hotKey), "hot key pressed: " + describe(hotKey));
}

void SwitchReport::switchList(const std::vector<std::shared_ptr<DisplayModel>>& shown, std::optional<std::int64_t> target,
                              const std::shared_ptr<DisplayModel>& targetEntry) {
    if (!Reporter::isEnabled()) return;
    mac::Array entries;
    std::string text = "switch list of " + std::to_string(shown.size()) + (shown.size() == 1 ? " entry" : " entries");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        entries.push_back(record(shown[i]));
        // Entries are numbered by their place in shown, the same index that target counts in: ": 0
        // A, 1 B".
        text += (i == 0 ? ": " : ", ") + std::to_string(i) + " " + describe(shown[i]);
    }
    // Three cases: a target at a known place, a target entry that no panel shows and so has no
    // index, and no target at all.
    if (target)
        text += "; first target " + std::to_string(*target) + " " + describe(targetEntry);
    else if (targetEntry)
        text += "; first target " + describe(targetEntry) + ", shown on no panel";
    else
        text += "; nothing selected";
    // target goes into the record as null when absent, matching the "nothing selected" and "shown
    // on no panel" texts.
    Reporter::report("switchList", {{"entries", entries}, {"target", target ? mac::Value(*target) : mac::Value()}}, text);
}

void SwitchReport::targetMoved(std::int64_t index, const std::shared_ptr<DisplayModel>& entry) {
    if (!Reporter::isEnabled()) return;
    Reporter::report("targetMoved", {{"target", index}}, "target moved to " + std::to_string(index) + " " + describe(entry));
}

// Only printed, with no record, unlike every other event here.
void SwitchReport::closingBecause(const std::string& reason) { Reporter::print("switcher closing: " + reason); }

void SwitchReport::switcherClosed(const std::shared_ptr<DisplayModel>& activated) {
    Reporter::report("switcherClosed", {{"activated", record(activated)}},
                     activated ? "switcher closed, activating " + describe(activated) : "switcher closed, nothing to activate");
}

void SwitchReport::permissionsMissing(bool accessibility, bool screenRecording) {
    // Names the permission that is false, or both when both are false; the record still holds both
    // flags separately.
    std::string missing = !accessibility && !screenRecording ? "Accessibility and Screen Recording" : !accessibility ? "Accessibility" : "Screen Recording";
    Reporter::report("permissionsMissing", {{"accessibility", accessibility}, {"screenRecording", screenRecording}},
                     "the switcher stays closed: " + missing + " not granted; the permission window comes");
}

void SwitchReport::permissionsSkipped() {
    Reporter::report("permissionsSkipped", {}, "permissions skipped: the switcher stays closed until the tool starts again");
}

void SwitchReport::permissionsGranted() {
    Reporter::report("permissionsGranted", {}, "permissions granted: the running applications are loaded again");
}

}  // namespace zorvo
