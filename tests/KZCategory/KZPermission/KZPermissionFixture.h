#pragma once

#include <filesystem>
#include <fstream>

#include "Foundation/MachineBundles.h"
#include "KZPermission/KZPermissionManager.h"
#include "Sim/Permissions.h"
#include "Testing/AppKitTest.h"

namespace kz::test {

// The tool runs from its bundle, with the kit's texts and images as the build ships them, on a
// machine where the user grants and revokes permissions and other applications show windows.
class KZPermissionFixture : public mac::test::AppKitTest {
protected:
    using Kind = mac::sim::Permissions::Kind;

    void SetUp() override {
        AppKitTest::SetUp();
        std::string app = runAsBundle("cn.mirelon.ZorvoTool", mac::Dictionary{{"CFBundleName", "ZorvoTool"}});
        std::error_code ec;
        std::filesystem::create_directories(host(app + "/Contents/Frameworks"));
        std::filesystem::copy(mac::test::BuildFolder() + "/ZorvoTool.app/Contents/Frameworks/KZCategory.framework",
                              host(app + "/Contents/Frameworks/KZCategory.framework"), std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
    }

    std::shared_ptr<KZPermissionManager> manager() { return KZPermissionManager::shared(); }
    void grant(Kind kind, bool granted = true) { mac::sim::Permissions::shared().setGranted(kind, granted); }

    // A running application from its bundle, with one window of that title.
    std::int32_t addAppWithWindow(const std::string& bundlePath, const std::string& identifier, const std::string& executable,
                                  const std::string& title) {
        mac::sim::installBundle(bundlePath, mac::Dictionary{{"CFBundleIdentifier", identifier}, {"CFBundleExecutable", executable}});
        mac::sim::Process p;
        p.bundleIdentifier = identifier;
        p.bundlePath = bundlePath;
        std::int32_t pid = machine().addProcess(p);
        addWindow(pid, title);
        return pid;
    }
    void addWindow(std::int32_t pid, const std::string& title) {
        mac::sim::Window w;
        w.ownerPid = pid;
        w.title = title;
        w.frame = mac::CGRect::make(100, 100, 300, 200);
        machine().windowServer().addWindow(w);
    }
    void put(const std::string& macPath) {
        std::filesystem::create_directories(std::filesystem::path(host(macPath)).parent_path());
        std::ofstream(host(macPath)) << "x";
    }
};

}  // namespace kz::test
