#include "KZKit/KZResources.h"

#include <filesystem>

#include "Sim/Machine.h"

namespace kz {

namespace {
std::shared_ptr<mac::NSBundle> frameworkBundle() {
    return mac::NSBundle::make(mac::NSBundle::main()->privateFrameworksPath() + "/KZCategory.framework");
}

bool exists(const std::string& macPath) {
    std::error_code ec;
    return std::filesystem::exists(mac::sim::Machine::shared().hostPath(macPath), ec);
}
}  // namespace

std::shared_ptr<mac::NSBundle> KitBundle() {
    auto framework = frameworkBundle();
    return framework ? framework : mac::NSBundle::main();
}

std::string KitLocalizedString(const std::string& key, const std::string& component) {
    return KitBundle()->localizedStringForKey(key, "", component);
}

std::optional<std::string> KitResourcePath(const std::string& component, const std::string& fileName) {
    for (const auto& bundle : {mac::NSBundle::main(), frameworkBundle()}) {
        if (!bundle) continue;
        auto resourceBundle = bundle->pathForResource(component, "bundle");
        if (!resourceBundle) continue;
        std::string file = *resourceBundle + "/" + fileName;
        return exists(file) ? std::optional<std::string>(file) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace kz
