#include "CoreServices/UTCoreTypes.h"

#include "Foundation/UTTypeRegistry.h"

namespace mac {

std::optional<std::string> UTTypeCreatePreferredIdentifierForTag(const std::string& tagClass, const std::string& tag,
                                                                 const std::optional<std::string>& conformingTo) {
    auto type = UTTypeRegistry::shared()->typeForTag(tagClass, tag, conformingTo);
    if (!type) return std::nullopt;
    return type->identifier;
}

bool UTTypeConformsTo(const std::string& identifier, const std::string& conformsTo) {
    return UTTypeRegistry::shared()->conforms(identifier, conformsTo);
}

}  // namespace mac
