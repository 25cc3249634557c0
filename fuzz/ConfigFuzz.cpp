// The settings dictionary the preferences application stores under "config".
#include <cstdint>

#include "Foundation/PropertyList.h"
#include "FuzzTarget.h"
#include "Main/Config.h"

ZORVO_FUZZ_TARGET(Config) {
    auto plist = mac::PropertyList::parse(mac::Data(data, data + size));
    if (plist && plist->isDictionary()) zorvo::Config::make(*plist->dictionary());
    return 0;
}
