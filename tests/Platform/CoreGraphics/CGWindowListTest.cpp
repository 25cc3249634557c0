#include "CoreGraphics/CGWindowList.h"

#include <gtest/gtest.h>

#include "Sim/Permissions.h"
#include "Testing/MachineTest.h"

using namespace mac;

class CGWindowListTest : public test::MachineTest {
protected:
    std::uint32_t addWindow(std::int32_t pid, const std::string& title, CGRect frame, std::int64_t level = 0) {
        sim::Window w;
        w.ownerPid = pid;
        w.title = title;
        w.frame = frame;
        w.level = level;
        w.source.kind = sim::PictureSource::Kind::solid;
        w.source.color = 0x0000ffffu;
        return machine().windowServer().addWindow(w);
    }
    void change(std::uint32_t number, const std::function<void(sim::Window&)>& how) { machine().windowServer().update(number, how); }
    static std::vector<std::int64_t> numbers(const std::optional<Array>& list) {
        std::vector<std::int64_t> out;
        for (const auto& entry : list.value_or(Array{})) out.push_back((*entry.dictionary())[kCGWindowNumber].integerValue());
        return out;
    }
    static const Dictionary& entry(const Array& list, std::uint32_t number) {
        for (const auto& e : list)
            if ((*e.dictionary())[kCGWindowNumber].integerValue() == number) return *e.dictionary();
        static const Dictionary none;
        return none;
    }
    void grantScreenRecording(bool granted) { sim::Permissions::shared().setGranted(sim::Permissions::Kind::screenRecording, granted); }
};

TEST_F(CGWindowListTest, OptionsChooseWindowsFrontToBack) {
    std::int32_t app = addApplication("com.example.app");
    auto desktop = addWindow(0, "", CGRect::make(0, 0, 1440, 900), kCGDesktopWindowLevel);
    auto back = addWindow(app, "back", CGRect::make(0, 0, 100, 100));
    auto hidden = addWindow(app, "hidden", CGRect::make(0, 0, 100, 100));
    auto minimised = addWindow(app, "minimised", CGRect::make(0, 0, 100, 100));
    auto elsewhere = addWindow(app, "elsewhere", CGRect::make(0, 0, 100, 100));
    auto middle = addWindow(app, "middle", CGRect::make(0, 0, 100, 100));
    auto front = addWindow(app, "front", CGRect::make(0, 0, 100, 100), 3);
    change(hidden, [](sim::Window& w) { w.onScreen = false; });
    change(minimised, [](sim::Window& w) { w.minimized = true; });
    change(elsewhere, [](sim::Window& w) { w.space = 2; });
    using N = std::vector<std::int64_t>;
    struct Case {
        const char* name;
        CGWindowListOption option;
        CGWindowID relativeTo;
        N expected;
    } cases[] = {
        {"all", kCGWindowListOptionAll, kCGNullWindowID, {front, middle, elsewhere, minimised, hidden, back, desktop}},
        {"all ignores the window", kCGWindowListOptionAll, back, {front, middle, elsewhere, minimised, hidden, back, desktop}},
        {"on screen", kCGWindowListOptionOnScreenOnly, kCGNullWindowID, {front, middle, back, desktop}},
        {"on screen without the desktop", kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, 0, {front, middle, back}},
        {"without the desktop", kCGWindowListExcludeDesktopElements, kCGNullWindowID, {front, middle, elsewhere, minimised, hidden, back}},
        {"above", kCGWindowListOptionOnScreenAboveWindow, back, {front, middle}},
        {"above, including", kCGWindowListOptionOnScreenAboveWindow | kCGWindowListOptionIncludingWindow, middle, {front, middle}},
        {"below", kCGWindowListOptionOnScreenBelowWindow, middle, {back, desktop}},
        {"below, including a hidden one", kCGWindowListOptionOnScreenBelowWindow | kCGWindowListOptionIncludingWindow, hidden, {hidden, back, desktop}},
        {"just that window", kCGWindowListOptionIncludingWindow, minimised, {minimised}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numbers(CGWindowListCopyWindowInfo(c.option, c.relativeTo)), c.expected);
    }
    EXPECT_FALSE(CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenAboveWindow, 999));
    EXPECT_FALSE(CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, kCGNullWindowID));
}

TEST_F(CGWindowListTest, AWindowsEntryHoldsItsKeysWithBoundsInWindowServerSpace) {
    sim::Process p;
    p.bundleIdentifier = "com.example.notes";
    p.localizedName = "Notes";
    std::int32_t pid = machine().addProcess(p);
    auto shown = addWindow(pid, "Shopping", CGRect::make(40, 60, 300, 200));
    auto minimised = addWindow(pid, "Old", CGRect::make(0, 0, 10, 10));
    change(minimised, [](sim::Window& w) { w.minimized = true; });
    grantScreenRecording(true);
    auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
    ASSERT_TRUE(list);
    const Dictionary& d = entry(*list, shown);
    EXPECT_EQ(d[kCGWindowOwnerPID].integerValue(), pid);
    EXPECT_EQ(d[kCGWindowOwnerName].stringValue(), "Notes");
    EXPECT_EQ(d[kCGWindowName].stringValue(), "Shopping");
    EXPECT_EQ(d[kCGWindowLayer].integerValue(), 0);
    EXPECT_EQ(d[kCGWindowAlpha].doubleValue(), 1.0);
    EXPECT_TRUE(d[kCGWindowIsOnscreen].boolValue());
    CGRect bounds;
    ASSERT_TRUE(CGRectMakeWithDictionaryRepresentation(d[kCGWindowBounds], &bounds));
    EXPECT_EQ(bounds, CGRect::make(40, 60, 300, 200));
    EXPECT_FALSE(entry(*list, minimised).contains(kCGWindowIsOnscreen));
}

TEST_F(CGWindowListTest, OtherProcessesWindowNamesNeedScreenRecording) {
    std::int32_t own = addApplication("cn.mirelon.ZorvoTool", true);
    std::int32_t dock = addApplication("com.apple.dock");
    std::int32_t other = addApplication("com.apple.Safari");
    auto ownWindow = addWindow(own, "Permission", CGRect::make(0, 0, 10, 10));
    auto dockWindow = addWindow(dock, "Dock", CGRect::make(0, 0, 10, 10));
    auto otherWindow = addWindow(other, "Start Page", CGRect::make(0, 0, 10, 10));
    struct Case {
        const char* name;
        sim::OSVersion os;
        bool granted;
        bool otherNamed;
    } cases[] = {
        {"15.1 without", {15, 1, 0}, false, false},
        {"15.1 with", {15, 1, 0}, true, true},
        {"10.15 without", {10, 15, 0}, false, false},
        {"10.14 without", {10, 14, 6}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine().setOSVersion(c.os);
        grantScreenRecording(c.granted);
        auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
        ASSERT_TRUE(list);
        EXPECT_EQ(entry(*list, ownWindow)[kCGWindowName].stringValue(), "Permission");
        EXPECT_EQ(entry(*list, dockWindow)[kCGWindowName].stringValue(), "Dock");
        EXPECT_EQ(entry(*list, otherWindow).contains(kCGWindowName), c.otherNamed);
        EXPECT_TRUE(entry(*list, otherWindow).contains(kCGWindowOwnerPID));  // the rest stays listed
    }
}

TEST_F(CGWindowListTest, TheOnePixelPictureAsksForScreenRecordingAndShowsOnlyWhatTheToolMaySee) {
    std::int32_t other = addApplication("com.apple.Safari");
    addWindow(other, "Start Page", CGRect::make(0, 0, 50, 50));
    using Kind = sim::Permissions::Kind;
    auto& permissions = sim::Permissions::shared();
    auto image = CGWindowListCreateImage(CGRect::make(0, 0, 1, 1), kCGWindowListOptionOnScreenOnly, kCGNullWindowID, kCGWindowImageDefault);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 1);
    EXPECT_EQ(image->height(), 1);
    EXPECT_NE(image->pixel(0, 0), (RGBA8{0, 0, 255, 255}));  // the desktop, not Safari's window
    EXPECT_EQ(permissions.requests(), (std::vector<sim::Permissions::Request>{{Kind::screenRecording, "CGWindowListCreateImage"}}));

    permissions.setGranted(Kind::screenRecording, true);
    image = CGWindowListCreateImage(CGRect::make(0, 0, 1, 1), kCGWindowListOptionOnScreenOnly, kCGNullWindowID, kCGWindowImageDefault);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(0, 0), (RGBA8{0, 0, 255, 255}));
    EXPECT_EQ(permissions.requests().size(), 1u);  // granted: nothing more to ask
    EXPECT_FALSE(CGWindowListCreateImage(CGRect::make(0, 0, 0, 0), kCGWindowListOptionOnScreenOnly, kCGNullWindowID, kCGWindowImageDefault));
}
