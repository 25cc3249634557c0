// The settings dictionary the preferences application stores under "config".
#include <cstdint>

#include "Foundation/PropertyList.h"
#include "Main/Config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto plist = mac::PropertyList::parse(mac::Data(data, data + size));
    if (plist && plist->isDictionary()) zorvo::Config::make(*plist->dictionary());
    return 0;
}
