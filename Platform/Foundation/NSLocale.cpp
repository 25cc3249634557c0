#include "Foundation/NSLocale.h"

#include "Foundation/NSBundle.h"
#include "Foundation/PropertyList.h"
#include "Sim/Machine.h"

namespace mac {

std::vector<std::string> NSLocale::preferredLanguages() {
    auto& machine = sim::Machine::shared();
    std::string preferences = machine.homeDirectory() + "/Library/Preferences/";
    std::vector<std::string> domains;
    if (auto id = NSBundle::main()->bundleIdentifier()) domains.push_back(preferences + *id + ".plist");
    domains.push_back(preferences + ".GlobalPreferences.plist");
    for (const auto& file : domains) {
        auto plist = PropertyList::readFile(machine.hostPath(file));
        if (!plist || !plist->isDictionary()) continue;
        auto list = (*plist->dictionary())["AppleLanguages"].array();
        if (!list) continue;
        std::vector<std::string> languages;
        for (const auto& item : *list)
            if (auto text = item.string()) languages.push_back(*text);
        if (!languages.empty()) return languages;
    }
    return {"en"};
}

}  // namespace mac
