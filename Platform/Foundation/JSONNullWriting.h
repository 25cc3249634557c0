#pragma once

#include <optional>
#include <string>

#include "ObjC/Value.h"

namespace mac {

// JSONSerialization::data, except that the absent value is written as null wherever it stands
// (records whose fields may hold "nothing", which is what null reads back as).
std::optional<std::string> JSONDataWritingAbsentAsNull(const Value& object);

}  // namespace mac
