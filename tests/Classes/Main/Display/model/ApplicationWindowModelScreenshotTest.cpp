#include "Main/Display/model/ApplicationWindowModel.h"

#include <gtest/gtest.h>

#include "Classes/Main/Display/PanelFixture.h"
#include "Sim/AccessibilityServer.h"

using namespace mac;
using zorvo::WindowDisplayMode;

namespace {
class ApplicationWindowModelScreenshot : public zorvo::test::PanelFixture {
protected:
    std::shared_ptr<zorvo::ApplicationWindowModel> window(CGSize size) {
        auto app = addApp("Viewer" + std::to_string(apps_.size()), {{"Picture", CGRect::make(20, 40, size.width, size.height)}});
        return app->windows().front();
    }
    // Asks for a picture; `atOnce` tells whether the completion ran before the call returned.
    NSImageRef capture(const std::shared_ptr<zorvo::ApplicationWindowModel>& model, CGSize area, bool* atOnce = nullptr) {
        bool done = false;
        NSImageRef result;
        model->captureScreenshot(area, [&](const NSImageRef& image) {
            done = true;
            result = image;
        });
        if (atOnce) *atOnce = done;
        EXPECT_TRUE(runUntil([&] { return done; }));
        return result;
    }
};
}  // namespace

TEST_F(ApplicationWindowModelScreenshot, PicturesHaveTheModesSizesAndArePixelsAtTheirShownSize) {
    struct Case {
        WindowDisplayMode mode;
        CGSize window;
        CGSize size;     // in points
        int pixelWidth;  // as shown: one pixel per point of the area
    };
    const std::vector<Case> cases = {
        {WindowDisplayMode::fitTopLeft, {1600, 900}, {250, 140.625}, 250},
        {WindowDisplayMode::fitTopRight, {1600, 900}, {250, 140.625}, 250},
        {WindowDisplayMode::fitCenter, {400, 800}, {125, 250}, 125},
        {WindowDisplayMode::fill, {1600, 900}, {250, 250}, 250},
        {WindowDisplayMode::stretch, {1600, 900}, {250, 250}, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        config().setWindowDisplayMode(c.mode);
        bool atOnce = true;
        auto image = capture(window(c.window), {250, 250}, &atOnce);
        EXPECT_FALSE(atOnce);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.size);
        EXPECT_EQ(image->CGImageForProposedRect(nullptr)->width(), c.pixelWidth);
    }
}

TEST_F(ApplicationWindowModelScreenshot, NoAreaOrNoWindowSizeCompletesAtOnceWithNothing) {
    auto model = window({1600, 900});
    // A window read that would fail: an area of no width never gets as far as the window.
    sim::AXFault fault;
    fault.window = model->windowNumber();
    fault.name = "AXSize";
    fault.call = sim::AXFault::Call::read;
    fault.times = 1;
    sim::AccessibilityServer::shared().addFault(fault);
    bool atOnce = false;
    EXPECT_FALSE(capture(model, {0, 250}, &atOnce));
    EXPECT_TRUE(atOnce);
    EXPECT_EQ(model->elementWrapper()->size(), (CGSize{0, 0}));  // the fault was still there
    // A window whose size reads (0, 0), as one that has just closed.
    machine().windowServer().update(model->windowNumber(), [](sim::Window& w) { w.frame.size = {0, 0}; });
    EXPECT_FALSE(capture(model, {250, 250}, &atOnce));
    EXPECT_TRUE(atOnce);
}

TEST_F(ApplicationWindowModelScreenshot, AWindowClosingBetweenTheTwoSizeReadsGivesNoPicture) {
    auto model = window({1600, 900});
    // The first read still sees the window; by the second it has no size.
    sim::AXFault first;
    first.window = model->windowNumber();
    first.name = "AXSize";
    first.call = sim::AXFault::Call::read;
    first.value = CGSize{1600, 900};
    first.times = 1;
    machine().windowServer().update(model->windowNumber(), [](sim::Window& w) { w.frame.size = {0, 0}; });
    sim::AccessibilityServer::shared().addFault(first);
    bool atOnce = false;
    EXPECT_FALSE(capture(model, {250, 250}, &atOnce));
    EXPECT_TRUE(atOnce);
}
