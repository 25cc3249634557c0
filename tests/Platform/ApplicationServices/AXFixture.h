/*
 * Base fixture for Accessibility tests on the simulated machine. SetUp grants the accessibility
 * permission once the machine is prepared. Helpers add applications and windows to the machine and
 * read attributes through the AX API.
 */
#pragma once

#include <string>
#include <vector>

#include "ApplicationServices/AXUIElement.h"
#include "Sim/AccessibilityServer.h"
#include "Sim/MenuBar.h"
#include "Sim/Permissions.h"
#include "Testing/MachineTest.h"

namespace mac::test {

// A trusted tool beside applications with windows and menus, for Accessibility tests.
class AXFixture : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Granted after the base SetUp so the permission holds on the freshly prepared machine;
        // tests revoke it themselves with trust(false).
        trust(true);
    }

    void trust(bool trusted) { sim::Permissions::shared().setGranted(sim::Permissions::Kind::accessibility, trusted); }
    sim::AccessibilityServer& server() { return sim::AccessibilityServer::shared(); }

    // An application with the standard menus (or none) and no windows.
    std::int32_t addApp(const std::string& name, bool menus = true) {
        sim::Process p;
        p.bundleIdentifier = "com.example." + name;
        p.localizedName = name;
        p.bundlePath = "/Applications/" + name + ".app";
        // With menus false the process has no menu bar at all.
        if (menus) p.menuBar = sim::StandardMenuBar(name);
        // Returns the pid the machine assigned, which tests pass to the AX calls.
        return machine().addProcess(p);
    }
    // A window in front of the others.
    std::uint32_t addWindow(std::int32_t pid, const std::string& title, CGRect frame = CGRect::make(10, 20, 300, 200)) {
        sim::Window w;
        w.ownerPid = pid;
        w.title = title;
        w.frame = frame;
        // Returns the window number that window() and the observers use to name it.
        return machine().addWindow(w);
    }

    static AXUIElementRef window(std::int32_t pid, std::uint32_t number) { return AXUIElement::make(AXUIElement::Kind::window, pid, number); }

    // The AXError is written back only when a pointer is given; the value is returned either way.
    static Value read(const AXUIElementRef& element, const std::string& attribute, AXError* error = nullptr) {
        Value value;
        AXError e = AXUIElementCopyAttributeValue(element, attribute, &value);
        if (error) *error = e;
        return value;
    }
    // For checks that only care about the error; the value read is discarded.
    static AXError readError(const AXUIElementRef& element, const std::string& attribute) {
        AXError e;
        read(element, attribute, &e);
        return e;
    }
    // Window numbers of a list of window elements.
    static std::vector<std::uint32_t> numbers(const Value& list) {
        std::vector<std::uint32_t> out;
        // A value that is not an array gives an empty list; each entry is taken as an AXUIElement.
        for (const auto& v : list.arrayValue().value_or(Array{})) out.push_back(v.objectAs<AXUIElement>()->windowNumber());
        return out;
    }
};

}  // namespace mac::test
