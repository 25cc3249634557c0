#pragma once

#include <string>

#include "ObjC/Value.h"

namespace mac::test {

// Bytes written as hexadecimal digits, two per byte, for known-answer tests.
Data HexData(const std::string& hex);
std::string HexString(const Data& bytes);

}  // namespace mac::test
