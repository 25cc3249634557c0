#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppKit/NSRunningApplication.h"
#include "AppKit/NSScreen.h"
#include "Main/AppManager/AppManager.h"
#include "Main/AppManager/DisplayManager.h"
#include "Main/Display/DisplayItem.h"
#include "Main/Display/DisplayWindowController.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"
#include "Sim/MenuBar.h"
#include "Sim/Permissions.h"
#include "Testing/AppKitTest.h"

namespace zorvo::test {

// The tool, active and trusted, on a 1440 × 900 Retina main screen with a plain 1920 × 1080 screen to
// its right, beside applications whose windows are tracked by real models; panels are shown the way
// the switcher shows them.
class PanelFixture : public mac::test::AppKitTest {
protected:
    struct WindowSpec {
        std::string title;
        mac::CGRect frame;  // window-server coordinates
        std::uint32_t color = 0;  // 0xRRGGBBAA for a picture of one colour; 0: a picture from the title
        mac::sim::WindowButtons buttons = {};
        std::string pictureFile = {};  // a PNG (host path) instead
    };

    void SetUp() override {
        AppKitTest::SetUp();
        mac::sim::Permissions::shared().setGranted(mac::sim::Permissions::Kind::accessibility, true);
        machine().setScreens({mac::sim::Screen{1, mac::CGRect::make(0, 0, 1440, 900), mac::CGRect::make(0, 0, 1440, 875), true, 2.0},
                              mac::sim::Screen{2, mac::CGRect::make(1440, 0, 1920, 1080), mac::CGRect::make(1440, 0, 1920, 1055), false, 1.0}});
        mac::NSScreen::screensDidChange();
        useConfig(Config::make());
    }

    void useConfig(std::shared_ptr<Config> config) {
        config_ = config;
        AppManager::shared()->setConfig(std::move(config));
    }
    Config& config() { return *config_; }

    // An application with the standard menus (Command-Q, Command-W, Control-Command-F), or none.
    std::shared_ptr<ApplicationModel> addApp(const std::string& name, const std::vector<WindowSpec>& windows, bool menus = true) {
        mac::sim::Process p;
        p.bundleIdentifier = "com.example." + name;
        p.localizedName = name;
        p.bundlePath = "/Applications/" + name + ".app";
        if (menus) p.menuBar = mac::sim::StandardMenuBar(name);
        auto pid = machine().addProcess(p);
        for (const auto& spec : windows) {
            mac::sim::Window w;
            w.ownerPid = pid;
            w.title = spec.title;
            w.frame = spec.frame;
            w.buttons = spec.buttons;
            if (!spec.pictureFile.empty()) {
                w.source.kind = mac::sim::PictureSource::Kind::file;
                w.source.file = spec.pictureFile;
            } else if (spec.color) {
                w.source.kind = mac::sim::PictureSource::Kind::solid;
                w.source.color = spec.color;
            }
            machine().addWindow(w);
        }
        auto model = ApplicationModel::make(mac::NSRunningApplication::runningApplicationWithProcessIdentifier(pid));
        model->getWindows();
        apps_.push_back(model);
        return model;
    }
    static std::vector<std::shared_ptr<DisplayModel>> entriesOf(const std::shared_ptr<ApplicationModel>& app) {
        std::vector<std::shared_ptr<DisplayModel>> entries;
        for (const auto& window : app->windows()) entries.push_back(DisplayModel::make(window));
        return entries;
    }
    std::shared_ptr<mac::NSScreen> screen(std::size_t index) const { return mac::NSScreen::screens().at(index); }

    // A panel on the screen with the entries, drawn and committed.
    std::shared_ptr<DisplayWindowController> showPanel(const std::vector<std::shared_ptr<DisplayModel>>& entries, std::size_t screenIndex = 0) {
        auto panel = DisplayWindowController::make();
        panel->vc()->setScreen(screen(screenIndex));
        panel->vc()->reload(entries);
        commit();
        panels_.push_back(panel);
        return panel;
    }
    static std::shared_ptr<DisplayItem> cell(const std::shared_ptr<DisplayWindowController>& panel, std::int64_t index) {
        return std::dynamic_pointer_cast<DisplayItem>(panel->vc()->collectionView()->collectionView()->itemAtIndexPath({0, index}));
    }
    // Runs the main loop until every window cell shows its picture.
    bool waitForPictures(const std::shared_ptr<DisplayWindowController>& panel) {
        return runUntil([&] {
            for (std::size_t i = 0; i < panel->vc()->dataArr().size(); ++i) {
                auto c = cell(panel, static_cast<std::int64_t>(i));
                if (c && !c->model()->isApp() && !c->shotView()->image()) return false;
            }
            commit();
            return true;
        });
    }
    // A pixel of the committed panel at a point of a cell's own (flipped) space.
    mac::RGBA8 cellPixel(const std::shared_ptr<DisplayWindowController>& panel, std::int64_t index, mac::CGPoint point) {
        auto c = cell(panel, index);
        return pixel(*panel->window(), c->view()->convertPointToView(point, nullptr));
    }

    std::shared_ptr<Config> config_;
    std::vector<std::shared_ptr<ApplicationModel>> apps_;
    std::vector<std::shared_ptr<DisplayWindowController>> panels_;
};

}  // namespace zorvo::test
