// Property lists from disk: user-defaults files, Info.plist, strings tables.
#include <cstdint>

#include "Foundation/PropertyList.h"
#include "FuzzTarget.h"

ZORVO_FUZZ_TARGET(PropertyList) {
    mac::Data bytes(data, data + size);
    if (auto value = mac::PropertyList::parse(bytes)) {
        // Whatever parses must write back and parse again.
        for (auto format : {mac::PropertyList::Format::xml, mac::PropertyList::Format::binary})
            if (auto written = mac::PropertyList::serialize(*value, format)) mac::PropertyList::parse(*written);
    }
    return 0;
}
