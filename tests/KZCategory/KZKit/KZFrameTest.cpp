/*
 * Tests the kz frame helpers for views, windows and screens on a simulated AppKit. For views, top
 * is the origin's y and bottom is y plus height, while centerPoint is the middle of the view's own
 * size, whatever its origin. Table cases reset the frame before each write, so no case leans on
 * the one before it. Window tests check that setters keep the other edges, redraw at once, and
 * that the clear-background window hides its chrome and drags by its background. Screen tests swap
 * the simulated screen set and check the main, built-in and display-ID queries.
 */
#include "KZKit/KZFrame.h"

#include "AppKit/NSButton.h"
#include "Foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include "KZKit/NSScreen+KZ.h"
#include "KZKit/NSView+KZFrame.h"
#include "KZKit/NSWindow+KZ.h"
#include "Testing/AppKitTest.h"

namespace kz {
using mac::NSView;

class KZFrameTest : public mac::test::AppKitTest {};

// For frame (10, 20, 100, 40): right is 10 + 100 = 110, bottom is 20 + 40 = 60, center is (60,
// 40), and centerPoint is half the size, (50, 20).
TEST_F(KZFrameTest, ViewPropertiesReadAndWriteOnePartOfTheFrame) {
    auto view = NSView::make(CGRect::make(10, 20, 100, 40));
    EXPECT_EQ(left(view), 10);
    EXPECT_EQ(top(view), 20);
    EXPECT_EQ(right(view), 110);
    EXPECT_EQ(bottom(view), 60);
    EXPECT_EQ(center(view), (CGPoint{60, 40}));
    EXPECT_EQ(centerPoint(view), (CGPoint{50, 20}));
    struct Case {
        const char* name;
        std::function<void()> write;
        CGRect expected;
    };
    // Each setter changes one part and keeps the rest. setCenter(0, 0) subtracts half the size,
    // giving origin (-50, -20). setRight(200) moves x to 200 - 100 = 100 and keeps the width, and
    // setBottom(200) moves y to 160.
    const std::vector<Case> cases = {
        {"x", [&] { setX(view, 5); }, CGRect::make(5, 20, 100, 40)},
        {"top", [&] { setTop(view, 7); }, CGRect::make(10, 7, 100, 40)},
        {"width keeps the origin", [&] { setWidth(view, 50); }, CGRect::make(10, 20, 50, 40)},
        {"size", [&] { setSize(view, {1, 2}); }, CGRect::make(10, 20, 1, 2)},
        {"center", [&] { setCenter(view, {0, 0}); }, CGRect::make(-50, -20, 100, 40)},
        {"centerX keeps y", [&] { setCenterX(view, 100); }, CGRect::make(50, 20, 100, 40)},
        {"centerY keeps x", [&] { setCenterY(view, 100); }, CGRect::make(10, 80, 100, 40)},
        {"right moves", [&] { setRight(view, 200); }, CGRect::make(100, 20, 100, 40)},
        {"bottom moves", [&] { setBottom(view, 200); }, CGRect::make(10, 160, 100, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same frame, so a failing case cannot shift the ones after it.
        view->setFrame(CGRect::make(10, 20, 100, 40));
        c.write();
        EXPECT_EQ(view->frame(), c.expected);
    }
}

// The other axis of these frames does not survive a trip through its mid value in floating point
// (0.1 + 150.9 / 2 - 150.9 / 2 is not 0.1).
TEST_F(KZFrameTest, AViewsOneAxisCentreSettersLeaveTheOtherAxisExactlyAsItWas) {
    auto super = NSView::make(CGRect::make(0, 0, 300, 300));
    auto view = NSView::make();
    super->addSubview(view);
    // With frame-change notifications on, the observer counts how often a setter actually writes
    // the frame.
    view->setPostsFrameChangedNotifications(true);
    int changes = 0;
    auto observer = mac::NSNotificationCenter::defaultCenter()->addObserverForName(mac::NSViewFrameDidChangeNotification, view, nullptr,
                                                                                   [&](const auto&) { ++changes; });
    struct Case {
        const char* name;
        CGRect frame;
        std::function<void()> write;
        CGRect expected;
    };
    // setCenterX(77) on a 100-wide view gives x = 27 and leaves y untouched. In the "where it is"
    // cases the target equals the current centre: 10 + 50 = 60, and the superview's mid 150 equals
    // 100 + 50. Those cases expect the same frame and no notification.
    const std::vector<Case> cases = {
        {"centerX moves x only", CGRect::make(10, 0.1, 100, 150.9), [&] { setCenterX(view, 77); }, CGRect::make(27, 0.1, 100, 150.9)},
        {"centerY moves y only", CGRect::make(0.1, 10, 150.9, 100), [&] { setCenterY(view, 77); }, CGRect::make(0.1, 27, 150.9, 100)},
        {"centerX where it is", CGRect::make(10, 0.1, 100, 150.9), [&] { setCenterX(view, 60); }, CGRect::make(10, 0.1, 100, 150.9)},
        {"centerYEqualToSuper where it is", CGRect::make(0.1, 100, 150.9, 100), [&] { centerYEqualToSuper(view); },
         CGRect::make(0.1, 100, 150.9, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->setFrame(c.frame);
        changes = 0;
        c.write();
        EXPECT_EQ(view->frame(), c.expected);
        // A setter that lands on the current frame must not post a change, and one that moves it
        // must post exactly one.
        EXPECT_EQ(changes, c.expected == c.frame ? 0 : 1);
    }
    // The observer's block captures the local counter by reference, so it is removed before that
    // counter goes out of scope.
    mac::NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
}

// For frame (10, 20, -30, -40), maxX and maxY follow the CoreGraphics rule for a negative size and
// give the larger edge, 10 and 20; right gives 10 too. bottom adds the raw height: 20 - 40 = -20.
// centerX is 10 - 15 = -5, and centerPoint halves the raw size, giving (-15, -20).
TEST_F(KZFrameTest, NegativeSizesReadAsCoreGraphicsDoesForMaxAndDirectlyForBottom) {
    auto view = NSView::make(CGRect::make(10, 20, -30, -40));
    EXPECT_EQ(maxX(view), 10);
    EXPECT_EQ(maxY(view), 20);
    EXPECT_EQ(right(view), 10);
    EXPECT_EQ(bottom(view), -20);
    EXPECT_EQ(centerX(view), -5);
    EXPECT_EQ(centerPoint(view), (CGPoint{-15, -20}));
}

// The view v is 20 by 40, the other view o sits at (50, 100, 80, 30), and the superview is 300 by
// 200. Only the axis a call sets changes.
TEST_F(KZFrameTest, ChainableSettersPlaceViewsRelativeToOthersAndTheSuperview) {
    auto super = NSView::make(CGRect::make(0, 0, 300, 200));
    auto o = NSView::make(CGRect::make(50, 100, 80, 30));
    auto v = NSView::make(CGRect::make(0, 0, 20, 40));
    super->addSubview(o);
    super->addSubview(v);
    struct Case {
        const char* name;
        std::function<void()> place;
        CGRect expected;
    };
    // bottomSpaceTo puts v's bottom 10 above o's top (100 - 10 - 40 = 50), and topSpaceTo puts v
    // 10 below o's bottom (130 + 10). leftSpaceTo gives x = 130 + 5 = 135, and rightSpaceTo gives
    // x = 50 - 5 - 20 = 25. center(v, o) aligns v on o's middle (90, 115), giving (80, 95).
    // edgeToSuper takes top, left, bottom and right insets: width 300 - 2 - 4 = 294 and height 200
    // - 1 - 3 = 196. When the insets exceed the superview, the size goes negative (-50) instead of
    // clamping. Setters return the view, so calls can nest.
    const std::vector<Case> cases = {
        {"bottom(spaceTo:) puts it above", [&] { bottomSpaceTo(v, o, 10); }, CGRect::make(0, 50, 20, 40)},
        {"top(spaceTo:) puts it below", [&] { topSpaceTo(v, o, 10); }, CGRect::make(0, 140, 20, 40)},
        {"left(spaceTo:) puts it right of", [&] { leftSpaceTo(v, o, 5); }, CGRect::make(135, 0, 20, 40)},
        {"right(spaceTo:) puts it left of", [&] { rightSpaceTo(v, o, 5); }, CGRect::make(25, 0, 20, 40)},
        {"right(equalTo:offset:)", [&] { right(v, o, 10); }, CGRect::make(120, 0, 20, 40)},
        {"bottom(equalTo:)", [&] { bottom(v, o); }, CGRect::make(0, 90, 20, 40)},
        {"centerY(equalTo:offset:)", [&] { centerY(v, o, 5); }, CGRect::make(0, 100, 20, 40)},
        {"center(equalTo:)", [&] { center(v, o); }, CGRect::make(80, 95, 20, 40)},
        {"size(equalTo:)", [&] { size(v, o); }, CGRect::make(0, 0, 80, 30)},
        {"centerEqualToSuper", [&] { centerEqualToSuper(v); }, CGRect::make(140, 80, 20, 40)},
        {"bottom(spaceToSuper:)", [&] { bottomSpaceToSuper(v, 10); }, CGRect::make(0, 150, 20, 40)},
        {"rightEqualToSuper", [&] { rightEqualToSuper(v); }, CGRect::make(280, 0, 20, 40)},
        {"edgeToSuper", [&] { edgeToSuper(v, 1, 2, 3, 4); }, CGRect::make(2, 1, 294, 196)},
        {"edgeToSuper larger than the superview", [&] { edgeToSuper(v, 150, 200, 100, 150); }, CGRect::make(200, 150, -50, -50)},
        {"chain", [&] { offsetX(sizeIs(originIs(v, 1, 2), 3, 4), 10); }, CGRect::make(11, 2, 3, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        v->setFrame(CGRect::make(0, 0, 20, 40));
        c.place();
        EXPECT_EQ(v->frame(), c.expected);
    }
}

// With no superview, the setters that need its size leave the frame alone. topSpaceToSuper and
// leftSpaceToSuper need only their value, so y becomes 9 and x becomes 8.
TEST_F(KZFrameTest, WithoutASuperviewOnlyTheValueSettersMove) {
    auto v = NSView::make(CGRect::make(1, 2, 3, 4));
    rightEqualToSuper(v);
    centerEqualToSuper(v);
    bottomSpaceToSuper(v, 5);
    edgeToSuper(v, 1, 1, 1, 1);
    EXPECT_EQ(v->frame(), CGRect::make(1, 2, 3, 4));
    topSpaceToSuper(v, 9);
    leftSpaceToSuper(v, 8);
    EXPECT_EQ(v->frame(), CGRect::make(8, 9, 3, 4));
}

// setHeight keeps origin.y, and setCenterX and setCenterY each keep the other axis. After
// setCenterY, x is still the 500 - 300.7 / 2 that setCenterX left. setRight keeps the size, so
// maxX lands exactly on 1000. top is the origin's y, bottom adds the height, and centerPoint
// halves the size.
TEST_F(KZFrameTest, WindowAccessorsWriteTheFrameWithDisplay) {
    auto window = clearBackgroundWindow();
    window->setFrame(CGRect::make(100.1, 200.3, 300.7, 150.9), false);
    setHeight(window, 50);
    EXPECT_EQ(window->frame(), CGRect::make(100.1, 200.3, 300.7, 50)) << "a window grows and shrinks at its top";
    setCenterX(window, 500);
    EXPECT_EQ(window->frame().origin.y, 200.3);
    setCenterY(window, 500);
    EXPECT_EQ(window->frame().origin.x, 500 - 300.7 / 2);
    setRight(window, 1000);
    EXPECT_EQ(window->frame().size, (CGSize{300.7, 50}));
    EXPECT_EQ(maxX(window), 1000);
    EXPECT_EQ(top(window), window->frame().origin.y);
    EXPECT_EQ(bottom(window), window->frame().origin.y + 50);
    EXPECT_EQ(centerPoint(window), (CGPoint{300.7 / 2, 25}));
}

// commit() settles the reset frame before each write. The picture is then read with no run-loop
// pass, so the setter must display at the new size as part of setting it.
TEST_F(KZFrameTest, WindowSettersDrawTheNewFrameAtOnce) {
    auto window = clearBackgroundWindow();
    window->orderFront();
    struct Case {
        const char* name;
        std::function<void()> write;
        CGSize drawn;
    };
    const std::vector<Case> cases = {
        {"height", [&] { setHeight(window, 50); }, {300, 50}},
        {"width", [&] { setWidth(window, 120); }, {120, 150}},
        {"size", [&] { setSize(window, {80, 60}); }, {80, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->setFrame(CGRect::make(100, 200, 300, 150), false);
        commit();
        c.write();
        // Before the next pass of the run loop: the window has drawn itself at its new size.
        ASSERT_TRUE(window->picture());
        EXPECT_EQ(window->picture()->width, c.drawn.width);
        EXPECT_EQ(window->picture()->height, c.drawn.height);
    }
}

// The window comes back not resizable, with a transparent hidden title and hidden standard
// buttons. It is non-opaque with a zero-alpha background, movable by its background, and not yet
// shown.
TEST_F(KZFrameTest, TheClearBackgroundWindowShowsNoTitleOrButtons) {
    auto window = clearBackgroundWindow();
    EXPECT_EQ(window->styleMask(), 0x8007u);
    EXPECT_FALSE(window->styleMask() & mac::NSWindowStyleMaskResizable);
    EXPECT_TRUE(window->titlebarAppearsTransparent());
    EXPECT_EQ(window->titleVisibility(), mac::NSWindowTitleHidden);
    for (auto which : {mac::NSWindowCloseButton, mac::NSWindowMiniaturizeButton, mac::NSWindowZoomButton})
        EXPECT_TRUE(window->standardWindowButton(which)->isHidden());
    EXPECT_FALSE(window->isOpaque());
    EXPECT_TRUE(window->isMovableByWindowBackground());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->backgroundColor()->alphaComponent(), 0);
}

// The drag moves the pointer by (-60, +40) and the window from (200, 300) to (140, 260). x follows
// the pointer, and y moves the other way, since the y offset of the drag points move and the
// frame's origin change differ in sign. The whole drag posts one move notification.
TEST_F(KZFrameTest, TheClearBackgroundWindowIsDraggedByAnyPartOfItsBackground) {
    auto window = clearBackgroundWindow();
    window->setFrame(CGRect::make(200, 300, 300, 150), false);
    window->makeKeyAndOrderFront();
    commit();
    int moves = 0;
    auto observer = mac::NSNotificationCenter::defaultCenter()->addObserverForName(mac::NSWindowDidMoveNotification, window, nullptr,
                                                                                   [&](const auto&) { ++moves; });
    // The press lands at (290, 5) in a 300-wide content view, near its edge, so the window must be
    // dragged by plain background.
    CGPoint down = serverPoint(*window->contentView(), {290, 5});  // a corner of it
    machine().mouseDown(down);
    commit();
    machine().mouseDragged({down.x - 60, down.y + 40});
    commit();
    machine().mouseUp({down.x - 60, down.y + 40});
    commit();
    EXPECT_EQ(window->frame(), CGRect::make(140, 260, 300, 150));
    EXPECT_EQ(moves, 1);
    mac::NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
}

// The screens are set as external then built-in, and screens() keeps that order: [0] is the
// 1920-wide external, main while no window is key, and [1] is the built-in with ID 7. centerX of
// the external is 1440 + 1920 / 2 = 2400.
TEST_F(KZFrameTest, ScreenQueriesWithOneTwoAndNoScreens) {
    using mac::sim::Screen;
    Screen builtIn{7, CGRect::make(0, 0, 1440, 900), CGRect::make(0, 0, 1440, 875), true, 2.0};
    Screen external{9, CGRect::make(1440, 0, 1920, 1080), CGRect::make(1440, 0, 1920, 1055), false, 1.0};
    Screen unnumbered{11, CGRect::make(-800, 0, 800, 600), CGRect::make(-800, 0, 800, 600), true, 1.0, false};

    machine().setScreens({external, builtIn});
    commit();
    auto screens = mac::NSScreen::screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_TRUE(isMain(screens[0]));
    EXPECT_FALSE(isMain(screens[1]));
    EXPECT_EQ(displayID(screens[1]), 7u);
    EXPECT_FALSE(isBuiltin(screens[0]));
    EXPECT_TRUE(isBuiltin(screens[1]));
    EXPECT_EQ(builtinScreen(), screens[1]);
    EXPECT_EQ(width(screens[0]), 1920);
    EXPECT_EQ(centerX(screens[0]), 2400);
    // While the screen set is unchanged, screens() hands back the same objects, so stored pointers
    // can be compared.
    EXPECT_EQ(mac::NSScreen::screens(), screens) << "the same objects while the screens stay";

    // The main screen is the key window's.
    auto window = makeWindow(CGRect::make(1500, 100, 100, 100), mac::NSWindowStyleMaskTitled);
    window->makeKeyAndOrderFront();
    EXPECT_TRUE(isMain(screens[0]));
    window->setFrame(CGRect::make(10, 10, 100, 100), true);
    EXPECT_TRUE(isMain(screens[1]));

    // After the swap, the single screen has no display ID, so isBuiltin is false and builtinScreen
    // finds none. Objects from the old set no longer count as main.
    machine().setScreens({unnumbered});
    commit();
    auto one = mac::NSScreen::screens();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FALSE(displayID(one[0]));
    EXPECT_FALSE(isBuiltin(one[0])) << "no readable number, not built in";
    EXPECT_FALSE(builtinScreen());
    EXPECT_FALSE(isMain(screens[0])) << "an old object is no longer the main screen";

    // With no screens, screens() is empty, mainScreen is null, and isMain is false even for an
    // object kept from before.
    machine().setScreens({});
    commit();
    EXPECT_TRUE(mac::NSScreen::screens().empty());
    EXPECT_FALSE(mac::NSScreen::mainScreen());
    EXPECT_FALSE(isMain(one[0]));
}

}  // namespace kz
