#pragma once

#include <optional>
#include <string>

#include "Foundation/UTTypeRegistry.h"

namespace mac {

// Launch Services' type functions of the releases before uniform types were values (before macOS
// 11); the same type table as UTType.

inline constexpr const char* kUTTagClassFilenameExtension = UTTagClassFilenameExtension;
inline constexpr const char* kUTTypeData = "public.data";

// The identifier of the type declared for the tag (conforming to `conformingTo` when given), else
// a dynamic identifier for it; absent for an empty tag.
std::optional<std::string> UTTypeCreatePreferredIdentifierForTag(const std::string& tagClass, const std::string& tag,
                                                                 const std::optional<std::string>& conformingTo);
// Whether the first type conforms to the second (every type conforms to itself).
bool UTTypeConformsTo(const std::string& identifier, const std::string& conformsTo);

}  // namespace mac
