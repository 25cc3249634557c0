#include "Classes/Main/Display/model/ModelTest.h"

#include "AppKit/NSWorkspace.h"
#include "Foundation/MachineBundles.h"
#include "Sim/Permissions.h"

namespace zorvo::test {

void ModelTest::SetUp() {
    MachineTest::SetUp();
    mac::sim::Permissions::shared().setGranted(mac::sim::Permissions::Kind::accessibility, true);
    mac::NSWorkspace::shared();
}

std::int32_t ModelTest::launch(const std::string& name, const std::function<void(mac::sim::Process&)>& shape) {
    std::string path = "/Applications/" + (name.empty() ? std::string("Nameless") : name) + ".app";
    std::string identifier = "com.example." + (name.empty() ? std::string("nameless") : name);
    mac::sim::installBundle(path, mac::Dictionary{{"CFBundleIdentifier", identifier}});
    mac::sim::Process p;
    p.bundleIdentifier = identifier;
    p.bundlePath = path;
    p.localizedName = name;
    if (shape) shape(p);
    return machine().addProcess(p);
}

std::uint32_t ModelTest::openWindow(std::int32_t pid, const std::string& title, double height, double width) {
    mac::sim::Window w;
    w.ownerPid = pid;
    w.title = title;
    w.frame = mac::CGRect::make(100, 100, width, height);
    return machine().addWindow(w);
}

std::shared_ptr<mac::NSRunningApplication> ModelTest::runningApp(std::int32_t pid) {
    return mac::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
}

std::shared_ptr<ApplicationModel> ModelTest::track(std::int32_t pid) {
    auto model = ApplicationModel::make(runningApp(pid));
    model->setNotificationHandler([this](const std::shared_ptr<ApplicationModel>&, ApplicationNotificationType type) { reports.push_back(type); });
    return model;
}

std::vector<std::uint32_t> ModelTest::numbers(const ApplicationModel& model) {
    std::vector<std::uint32_t> result;
    for (const auto& w : model.windows()) result.push_back(w->windowNumber());
    return result;
}

void ModelTest::fail(std::int32_t pid, std::uint32_t window, const std::string& name, mac::sim::AXFault::Call call, std::int32_t error,
                     std::optional<mac::sim::AXSubstitute> value) {
    mac::sim::AXFault f;
    f.pid = pid;
    if (window) f.window = window;
    f.name = name;
    f.call = call;
    f.error = error;
    f.value = std::move(value);
    mac::sim::AccessibilityServer::shared().addFault(f);
}

std::vector<mac::sim::MenuItem> ModelTest::fileMenu(const std::string& title, const std::string& commandCharacter,
                                                    std::optional<std::int64_t> modifiers, bool enabled, mac::sim::MenuItem::Action action) {
    mac::sim::MenuItem item;
    item.title = title;
    item.commandCharacter = commandCharacter;
    item.commandModifiers = modifiers;
    item.enabled = enabled;
    item.action = action;
    mac::sim::MenuItem file;
    file.title = "File";
    file.submenu = {item};
    return {file};
}

}  // namespace zorvo::test
