#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSRunningApplication.h"
#include "KZShortcut.h"
#include "ObjC/Value.h"

namespace zorvo {

class DisplayModel;

// What the switcher tells a watcher through the reporter: which applications are tracked and why
// others are not, the hot key, each switch list with its first target, the target's moves and why
// a switch ends. Entries read the same in every line and record.
class SwitchReport {
public:
    SwitchReport() = delete;

    // An entry for people: the application's name, and the window's title and number as the list
    // knows them (no window is asked).
    static std::string describe(const std::shared_ptr<DisplayModel>& entry);
    // An entry for the record: {"kind": "window", "number", "title", "bundleId"} or {"kind": "app",
    // "bundleId"}, a title the list never read being null; the absent value for no entry.
    static mac::Value record(const std::shared_ptr<DisplayModel>& entry);
    // A hot key for people: "hot key ⌥⇥ (key code 48, modifier flags 0x80000)", or "no hot key".
    static std::string describe(const std::shared_ptr<kz::KZShortcut>& hotKey);
    // A hot key for the record: {"hotKey": {"keyCode", "modifierFlags"}}, nothing for none.
    static mac::Dictionary hotKeyFields(const std::shared_ptr<kz::KZShortcut>& hotKey);

    static void appTracked(const mac::NSRunningApplication& app);
    static void appNotTracked(const mac::NSRunningApplication& app, const std::string& reason);
    static void appDropped(const mac::NSRunningApplication& app);
    // The switcher hot key registered, refused or kept until the user grants Accessibility (`waiting`),
    // or none in the settings.
    static void hotKeyRegistered(const std::shared_ptr<kz::KZShortcut>& hotKey, bool registered, bool waiting = false);
    static void hotKeyPressed(const std::shared_ptr<kz::KZShortcut>& hotKey);
    // The entries as the panels show them; `target` is the target's place among them, absent when
    // nothing is selected or the target is on no panel.
    static void switchList(const std::vector<std::shared_ptr<DisplayModel>>& shown, std::optional<std::int64_t> target,
                           const std::shared_ptr<DisplayModel>& targetEntry);
    static void targetMoved(std::int64_t index, const std::shared_ptr<DisplayModel>& entry);
    static void closingBecause(const std::string& reason);
    // The switcher has closed; `activated` is the target it brought forward, if any.
    static void switcherClosed(const std::shared_ptr<DisplayModel>& activated);
    static void permissionsMissing(bool accessibility, bool screenRecording);
    static void permissionsSkipped();
    static void permissionsGranted();
};

}  // namespace zorvo
