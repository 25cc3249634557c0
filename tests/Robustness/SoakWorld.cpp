/*
 * Builds and disturbs the simulated desktop a soak runs on. build installs ten bundles, launches
 * each with five windows on the main screen, then clears the counts so only later events are
 * tallied. disturb draws one weighted kind of event, steers window openings and closings so the
 * total stays within ten of fifty, and hands off to one method that changes the machine, the
 * Accessibility server or the screens, counting the event by kind. Lasting changes (hangs, quit
 * applications, failed pictures) record the switch at which they end, and endSwitch advances
 * switch_, clears every fault and undoes what is due. All randomness goes through random_ via
 * chance, pick and one.
 */
#include "Robustness/SoakWorld.h"

#include <algorithm>
#include <cmath>

#include "ApplicationServices/AXConstants.h"
#include "ApplicationServices/AXError.h"
#include "CoreGraphics/CGGeometry.h"
#include "Foundation/MachineBundles.h"
#include "Sim/AccessibilityServer.h"
#include "Sim/Machine.h"

namespace zorvo::test {

namespace {

using mac::CGRect;
using mac::sim::AXFault;

constexpr int kApplications = 10;
constexpr int kWindowsEach = 5;
// Fifty: the level disturb steers the window count around, turning openings into closings at sixty
// or more and closings into openings at forty or fewer.
constexpr std::size_t kWindows = kApplications * kWindowsEach;
// Pictures the applications draw, the same for all of an application's windows.
constexpr int kPictureWidth = 240, kPictureHeight = 160;
// The documents the applications open, again and again.
const char* const kTitles[] = {"Inbox", "Budget 2027", "README.md", "Untitled", "Chapter 3", "Holiday photos", "zsh — 80×24", "Notes"};
// The sizes frameOn chooses from; moves keep a window's size and change only its place.
constexpr mac::CGSize kWindowSizes[] = {{300, 200}, {420, 260}, {540, 340}};

mac::sim::Machine& machine() { return mac::sim::Machine::shared(); }
mac::sim::AccessibilityServer& accessibility() { return mac::sim::AccessibilityServer::shared(); }

// The main screen and the two that come and go (AppKit coordinates): one to its right, one above.
// Small screens keep the panels' pixels, and so the soak, cheap.
mac::sim::Screen screen(std::uint32_t id) {
    // Screen 1 is the built-in main screen; its visible frame leaves a 25-point strip at the top
    // (AppKit's y grows upward), which frameOn keeps clear on every screen.
    mac::sim::Screen s;
    s.displayID = id;
    s.backingScale = 1;
    if (id == 1) {
        s.frame = CGRect::make(0, 0, 800, 500);
        s.visibleFrame = CGRect::make(0, 0, 800, 475);
        s.builtIn = true;
    } else if (id == 2) {
        s.frame = CGRect::make(800, 0, 720, 480);
        s.visibleFrame = s.frame;
    } else {
        s.frame = CGRect::make(0, 500, 720, 400);
        s.visibleFrame = s.frame;
    }
    return s;
}

// Pairs a code with the label it is counted under: the fifteen error labels plus twelve other
// event labels make the 27 kinds the soak expects to see.
struct ErrorKind {
    mac::AXError code;
    const char* name;
};
// Every error an Accessibility call can answer.
constexpr ErrorKind kErrors[] = {
    {mac::kAXErrorFailure, "failure"},
    {mac::kAXErrorIllegalArgument, "illegal argument"},
    {mac::kAXErrorInvalidUIElement, "invalid element"},
    {mac::kAXErrorInvalidUIElementObserver, "invalid observer"},
    {mac::kAXErrorCannotComplete, "cannot complete"},
    {mac::kAXErrorAttributeUnsupported, "attribute unsupported"},
    {mac::kAXErrorActionUnsupported, "action unsupported"},
    {mac::kAXErrorNotificationUnsupported, "notification unsupported"},
    {mac::kAXErrorNotImplemented, "not implemented"},
    {mac::kAXErrorNotificationAlreadyRegistered, "notification already registered"},
    {mac::kAXErrorNotificationNotRegistered, "notification not registered"},
    {mac::kAXErrorAPIDisabled, "API disabled"},
    {mac::kAXErrorNoValue, "no value"},
    {mac::kAXErrorParameterizedAttributeUnsupported, "parameterized attribute unsupported"},
    {mac::kAXErrorNotEnoughPrecision, "not enough precision"},
};

// Which kind of call a fault applies to; pick chooses among these five evenly.
constexpr AXFault::Call kCalls[] = {AXFault::Call::any, AXFault::Call::read, AXFault::Call::write, AXFault::Call::action, AXFault::Call::observe};
// What the switcher asks of applications and windows; empty: every call of the kind.
const char* const kNames[] = {"",
                              "",
                              mac::kAXWindowsAttribute,
                              mac::kAXTitleAttribute,
                              mac::kAXSizeAttribute,
                              mac::kAXPositionAttribute,
                              mac::kAXFocusedWindowAttribute,
                              mac::kAXMinimizedAttribute,
                              mac::kAXMinimizeButtonAttribute,
                              mac::kAXCloseButtonAttribute,
                              mac::kAXMenuBarAttribute,
                              mac::kAXRaiseAction,
                              mac::kAXUIElementDestroyedNotification,
                              mac::kAXWindowCreatedNotification};
// Values of the wrong kind, or of the right kind and absurd.
const mac::sim::AXSubstitute kSubstitutes[] = {true,
                                               std::int64_t{-1},
                                               std::nan(""),
                                               std::string("not a window"),
                                               mac::CGPoint{1e12, -1e12},
                                               mac::CGSize{-300, std::nan("")},
                                               mac::CGRect::make(0, 0, INFINITY, 10)};
// The messaging timeouts of hung applications: the system's default and shorter ones set by the caller.
constexpr double kTimeouts[] = {6, 1, 0.25};

// The length of a fixed array as an int, the type pick takes.
template <typename T, std::size_t N>
constexpr int countOf(const T (&)[N]) {
    return static_cast<int>(N);
}

}  // namespace

SoakWorld::SoakWorld(std::uint64_t seed) : random_(seed) {}

// Draws in [0, 1), so a probability of 0 never holds and 1 always does.
bool SoakWorld::chance(double probability) { return std::uniform_real_distribution<double>(0, 1)(random_) < probability; }

// Returns 0 for a count of 0 or 1 without drawing, so pick(0) on an empty choice is harmless and
// leaves the stream where it was.
int SoakWorld::pick(int count) { return count <= 1 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(random_); }

void SoakWorld::build() {
    // Only the main screen at first; addScreen brings the others.
    machine().setScreens({screen(1)});
    for (int a = 0; a < kApplications; ++a) {
        App app;
        std::string name = "Soak" + std::to_string(a);
        app.bundleIdentifier = "com.example." + name;
        app.path = "/Applications/" + name + ".app";
        mac::sim::installBundle(app.path, mac::Dictionary{{"CFBundleIdentifier", app.bundleIdentifier}, {"CFBundleExecutable", name}, {"CFBundleName", name}});
        // One bitmap per application, handed to each of its windows.
        app.picture = mac::sim::MakePicture({}, name, kPictureWidth, kPictureHeight)->bitmap();
        apps_.push_back(std::move(app));
    }
    for (auto& app : apps_) launch(app);
    // The initial ten launches are not counted; relaunches after a quit are.
    counts_.clear();
}

// Indices into apps_ of the applications whose pid is set.
std::vector<std::size_t> SoakWorld::runningApps() const {
    std::vector<std::size_t> running;
    for (std::size_t i = 0; i < apps_.size(); ++i)
        if (apps_[i].pid) running.push_back(i);
    return running;
}

// Window numbers of running applications only; windows left by a quit pid are skipped.
std::vector<std::uint32_t> SoakWorld::windows() const {
    std::vector<std::uint32_t> numbers;
    for (const auto& app : apps_)
        if (app.pid)
            for (const auto& window : machine().windows(app.pid)) numbers.push_back(window->number);
    return numbers;
}

std::size_t SoakWorld::windowCount() const { return windows().size(); }

// Null when the window is gone or its owner's pid belongs to no running application, including a
// relaunched one that now has another pid.
SoakWorld::App* SoakWorld::ownerOf(std::uint32_t window) {
    auto found = machine().window(window);
    if (!found) return nullptr;
    for (auto& app : apps_)
        if (app.pid && app.pid == found->ownerPid) return &app;
    return nullptr;
}

// Flips each screen into window-server coordinates; removeScreen never drops the first, so the
// main screen stays first.
std::vector<CGRect> SoakWorld::screenFrames() const {
    std::vector<CGRect> frames;
    for (const auto& s : machine().screens()) frames.push_back(mac::CGFlip(s.frame));
    return frames;
}

CGRect SoakWorld::frameOn(const CGRect& screen) {
    mac::CGSize size = kWindowSizes[pick(countOf(kWindowSizes))];
    // Keeps the window inside the screen: for an 800×500 screen and a 540×340 window, x is 0..259
    // and y is 25..159. The max(1, …) makes pick(1) return 0 when the window is larger than the
    // screen, so it sits at the corner.
    double x = screen.minX() + pick(std::max(1, static_cast<int>(screen.width() - size.width)));
    // Below the menu bar.
    double y = screen.minY() + 25 + pick(std::max(1, static_cast<int>(screen.height() - size.height - 25)));
    return CGRect::make(x, y, size.width, size.height);
}

void SoakWorld::openWindow(App& app) {
    auto screens = screenFrames();
    mac::sim::Window window;
    window.ownerPid = app.pid;
    window.title = kTitles[pick(countOf(kTitles))];
    // Any current screen, chosen evenly.
    window.frame = frameOn(one(screens));
    // Nothing shows until the application hands in what it drew.
    window.source.kind = mac::sim::PictureSource::Kind::none;
    machine().windowServer().setPicture(machine().addWindow(window), app.picture);
}

void SoakWorld::launch(App& app) {
    // If the launch fails, pid stays 0 and backAt is unchanged, so endSwitch tries again at every
    // switch.
    auto pid = mac::sim::launchBundle(app.path, {}, false);
    if (!pid) return;
    app.pid = *pid;
    for (int w = 0; w < kWindowsEach; ++w) openWindow(app);
    count("application launches");
}

void SoakWorld::disturb() {
    enum Kind { failCalls, hangApp, openOne, closeOne, move, changeScreens, quitApp, failOnePicture, screenOn, screenOff };
    // How often each comes, out of the sum.
    static const std::pair<Kind, int> kWeights[] = {{failCalls, 30}, {hangApp, 6},        {openOne, 10},       {closeOne, 10}, {move, 10},
                                                    {changeScreens, 8}, {quitApp, 5}, {failOnePicture, 8}, {screenOn, 4},  {screenOff, 4}};
    // The weights sum to 95, so each kind comes with probability weight/95.
    int total = 0;
    for (const auto& w : kWeights) total += w.second;
    int roll = pick(total);
    Kind kind = failCalls;
    for (const auto& [k, weight] : kWeights) {
        // Walks the weights subtracting as it goes: a roll of 40 passes failCalls (30 left 10),
        // hangApp (6 left 4) and lands on openOne since 4 < 10.
        if (roll < weight) {
            kind = k;
            break;
        }
        roll -= weight;
    }
    // The desktop keeps about fifty windows: an opening where many closed, and the other way round.
    if (kind == openOne && windowCount() >= kWindows + 10) kind = closeOne;
    if (kind == closeOne && windowCount() <= kWindows - 10) kind = openOne;
    switch (kind) {
        case failCalls: return failAccessibility();
        case hangApp: return hang();
        case openOne: return openAnyWindow();
        case closeOne: return closeWindow();
        case move: return moveWindow(false);
        case changeScreens: return moveWindow(true);
        case quitApp: return quit();
        case failOnePicture: return failPicture();
        case screenOn: return addScreen();
        case screenOff: return removeScreen();
    }
}

// Does nothing, and counts nothing, when no application is running.
void SoakWorld::openAnyWindow() {
    auto running = runningApps();
    if (running.empty()) return;
    openWindow(apps_[one(running)]);
    count("window opens");
}

void SoakWorld::failAccessibility() {
    AXFault fault;
    auto running = runningApps();
    // Now and then a failure of whichever application is asked next.
    if (!running.empty() && !chance(0.1)) fault.pid = apps_[one(running)].pid;
    fault.call = kCalls[pick(countOf(kCalls))];
    // The two empty names give an unnamed fault a weight of 2 in 14.
    fault.name = kNames[pick(countOf(kNames))];
    if (chance(0.3)) fault.role = mac::kAXWindowRole;
    // A fault bound to one application lasts 1 to 30 calls; an unbound one 1 to 5.
    fault.times = 1 + pick(fault.pid ? 30 : 5);
    if (chance(0.15)) {
        // A substituted value is an answer to a read, so the call kind is forced to read.
        fault.call = AXFault::Call::read;
        fault.value = kSubstitutes[pick(countOf(kSubstitutes))];
        count("Accessibility answers a value of the wrong kind");
    } else {
        const auto& error = kErrors[pick(countOf(kErrors))];
        fault.error = error.code;
        count("Accessibility fails: " + std::to_string(error.code) + " " + error.name);
    }
    accessibility().addFault(std::move(fault));
}

// Only applications not already hung are chosen, so no hang is set twice.
void SoakWorld::hang() {
    std::vector<std::size_t> answering;
    for (auto i : runningApps())
        if (apps_[i].hungUntil < 0) answering.push_back(i);
    if (answering.empty()) return;
    auto& app = apps_[one(answering)];
    accessibility().setMessagingTimeout(app.pid, kTimeouts[pick(countOf(kTimeouts))]);
    accessibility().setHung(app.pid, true);
    // Ends one to three switches on: with switch_ at 4 and pick giving 1, hungUntil is 6, and
    // endSwitch releases it once switch_ reaches 7.
    app.hungUntil = switch_ + 1 + pick(3);
    count("application hangs");
}

void SoakWorld::closeWindow() {
    auto numbers = windows();
    if (numbers.empty()) return;
    machine().removeWindow(one(numbers));
    count("window closes");
}

void SoakWorld::moveWindow(bool acrossScreens) {
    auto numbers = windows();
    auto screens = screenFrames();
    if (numbers.empty()) return;
    // With one screen a change of screens falls back to a plain move, and is counted as one.
    if (acrossScreens && screens.size() < 2) acrossScreens = false;
    auto number = one(numbers);
    auto window = machine().window(number);
    if (!window) return;
    // The screen it is on (the one holding its middle), else the main one.
    std::size_t on = 0;
    mac::CGPoint middle{window->frame.midX(), window->frame.midY()};
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].contains(middle)) on = i;
    std::size_t to = on;
    // Never the screen it is on: with three screens and on = 0, pick(2) gives 0 or 1, so to is 1
    // or 2.
    if (acrossScreens) to = (on + 1 + static_cast<std::size_t>(pick(static_cast<int>(screens.size()) - 1))) % screens.size();
    CGRect frame = frameOn(screens[to]);
    frame.size = window->frame.size;
    machine().windowServer().update(number, [&](mac::sim::Window& w) { w.frame = frame; });
    count(acrossScreens ? "window changes screens" : "window moves");
}

void SoakWorld::quit() {
    auto running = runningApps();
    // A few applications always stay.
    if (running.size() <= 3) return;
    auto& app = apps_[one(running)];
    std::int32_t pid = app.pid;
    // A quit as asked for, or the application ending by itself.
    bool asked = chance(0.5);
    if (asked)
        machine().terminateProcess(pid);
    else
        machine().endProcess(pid);
    // The pid is released from hanging before it is dropped, so the Accessibility server does not
    // keep a hung state for a pid the world forgets.
    accessibility().setHung(pid, false);
    app.pid = 0;
    app.hungUntil = -1;
    // Relaunched by endSwitch once switch_ reaches backAt, one to four switches on.
    app.backAt = switch_ + 1 + pick(4);
    count(asked ? "application quits" : "application ends by itself");
}

void SoakWorld::failPicture() {
    auto numbers = windows();
    if (numbers.empty()) return;
    auto number = one(numbers);
    // A null picture stands for one that cannot be made; endSwitch puts the owner's picture back.
    machine().windowServer().setPicture(number, nullptr);
    failingPictures_.push_back({number, switch_ + 1 + pick(3)});
    count("picture fails");
}

void SoakWorld::addScreen() {
    auto screens = machine().screens();
    // Adds the first of screens 2 and 3 that is missing; with both present nothing happens or is
    // counted.
    for (std::uint32_t id : {2u, 3u}) {
        if (std::any_of(screens.begin(), screens.end(), [&](const auto& s) { return s.displayID == id; })) continue;
        screens.push_back(screen(id));
        machine().setScreens(screens);
        count("screen added");
        return;
    }
}

void SoakWorld::removeScreen() {
    auto screens = machine().screens();
    if (screens.size() < 2) return;
    // Never the main screen at index 0: with three screens, pick(2) removes the second or the
    // third.
    auto gone = screens.begin() + 1 + pick(static_cast<int>(screens.size()) - 1);
    CGRect frame = mac::CGFlip(gone->frame);
    screens.erase(gone);
    machine().setScreens(screens);
    // The system brings the windows of a screen that went away onto the main one.
    CGRect main = mac::CGFlip(screens.front().frame);
    // Each window whose middle was on the removed screen gets a new place on the main one, keeping
    // its size.
    for (auto number : windows()) {
        auto window = machine().window(number);
        if (!window || !frame.contains(mac::CGPoint{window->frame.midX(), window->frame.midY()})) continue;
        CGRect moved = frameOn(main);
        moved.size = window->frame.size;
        machine().windowServer().update(number, [&](mac::sim::Window& w) { w.frame = moved; });
    }
    count("screen removed");
}

void SoakWorld::endSwitch() {
    ++switch_;
    // A failure lasts until its count runs out or the switch ends, so that none waits for ever for
    // a call that does not come.
    accessibility().clearFaults();
    for (auto& app : apps_) {
        // Released only once switch_ has passed hungUntil, so the hang covers every switch up to
        // and including hungUntil.
        if (app.pid && app.hungUntil >= 0 && switch_ > app.hungUntil) {
            accessibility().setHung(app.pid, false);
            app.hungUntil = -1;
        }
        // Also retries launches that failed before.
        if (!app.pid && switch_ >= app.backAt) launch(app);
    }
    std::erase_if(failingPictures_, [&](const FailingPicture& f) {
        if (switch_ <= f.until) return false;
        // The picture comes back only if the window still exists under a running owner; the entry
        // is dropped either way.
        if (auto* owner = ownerOf(f.window)) machine().windowServer().setPicture(f.window, owner->picture);
        return true;
    });
}

}  // namespace zorvo::test
