#include "KZKit/KZResources.h"

#include <mutex>

#include "Foundation/NSFileManager.h"
#include "ObjC/SharedInstance.h"

namespace kz {

namespace {
// The framework bundle, kept (with its strings-table cache) for as long as the main bundle stays;
// looked for again while it is missing.
struct FrameworkBundle {
    std::mutex mutex;
    std::shared_ptr<mac::NSBundle> main;
    std::shared_ptr<mac::NSBundle> framework;
};

std::shared_ptr<mac::NSBundle> frameworkBundle() {
    static const mac::SharedInstance<FrameworkBundle> instance([] { return std::make_shared<FrameworkBundle>(); });
    auto kept = instance.get();
    auto main = mac::NSBundle::main();
    std::lock_guard lock(kept->mutex);
    if (kept->main != main || !kept->framework) {
        kept->main = main;
        kept->framework = main ? mac::NSBundle::make(main->privateFrameworksPath() + "/KZCategory.framework") : nullptr;
    }
    return kept->framework;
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
        return mac::NSFileManager::defaultManager()->fileExistsAtPath(file) ? std::optional<std::string>(file) : std::nullopt;
    }
    return std::nullopt;
}

mac::NSImageRef KitImage(const std::string& component, const std::string& fileName) {
    auto path = KitResourcePath(component, fileName);
    return path ? mac::NSImage::makeByReferencingFile(*path) : mac::NSImage::make();
}

}  // namespace kz
