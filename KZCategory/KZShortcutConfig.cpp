#include "KZShortcutConfig.h"

#include "KZShortcutManager.h"

namespace kz {

std::shared_ptr<KZShortcutConfig> KZShortcutConfig::make() {
    auto config = std::shared_ptr<KZShortcutConfig>(new KZShortcutConfig());
    config->titleForEmpty_ = KZShortcutManager::localizedString("Set shortcut keys");
    config->titleForEmptyAndEditing_ = KZShortcutManager::localizedString("Enter shortcut keys");
    return config;
}

}  // namespace kz
