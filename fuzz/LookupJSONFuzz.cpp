// The store's lookup answer, as the update check reads it from the network.
#include <cstdint>
#include <cstdlib>

#include "Foundation/NSStringCompare.h"
#include "FuzzTarget.h"
#include "KZKit/KZUpdateLookup.h"

ZORVO_FUZZ_TARGET(LookupJSON) {
    const std::string appVersion = "2.4.0";
    auto lookup = kz::KZUpdateLookup::read(mac::Data(data, data + size), appVersion);
    using Kind = kz::KZUpdateLookup::Kind;
    // Only an unreadable answer carries an error, and an offer is always newer than this version.
    if ((lookup.kind == Kind::unreadable) != !lookup.error.empty()) std::abort();
    if (lookup.kind == Kind::newer && mac::compare(lookup.version, appVersion, mac::NSNumericSearch) != mac::NSOrderedDescending) std::abort();
    return 0;
}
