#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSRunningApplication.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Sim/AccessibilityServer.h"
#include "Sim/Machine.h"
#include "Sim/MenuBar.h"
#include "Testing/MachineTest.h"

namespace zorvo::test {

// A machine trusted with Accessibility, with applications and windows made by the test, and models
// of them that record what they report.
class ModelTest : public mac::test::MachineTest {
protected:
    void SetUp() override;

    // A running application with a bundle under /Applications (a nameless one when `name` is empty),
    // shaped further by `shape` before it starts.
    std::int32_t launch(const std::string& name, const std::function<void(mac::sim::Process&)>& shape = {});
    // A window of the process, in front of its others.
    std::uint32_t openWindow(std::int32_t pid, const std::string& title, double height = 300, double width = 400);
    std::shared_ptr<mac::NSRunningApplication> runningApp(std::int32_t pid);
    // A model of the application whose reports land in `reports`.
    std::shared_ptr<ApplicationModel> track(std::int32_t pid);
    // The window numbers of the model's windows, in order.
    static std::vector<std::uint32_t> numbers(const ApplicationModel& model);

    // An injected failure of the application's calls: of one window when `window` is not 0, of the
    // named attribute or action, answering `error`, or reading `value` instead when one is given.
    static void fail(std::int32_t pid, std::uint32_t window, const std::string& name, mac::sim::AXFault::Call call = mac::sim::AXFault::Call::any,
                     std::int32_t error = -25204, std::optional<mac::sim::AXSubstitute> value = std::nullopt);
    // A menu bar of one menu, "File", holding the item.
    static std::vector<mac::sim::MenuItem> fileMenu(const std::string& title, const std::string& commandCharacter,
                                                    std::optional<std::int64_t> modifiers, bool enabled = true,
                                                    mac::sim::MenuItem::Action action = mac::sim::MenuItem::Action::none);

    std::vector<ApplicationNotificationType> reports;
};

}  // namespace zorvo::test
