#include "KZKit/KZUpdateLookup.h"

#include "Foundation/JSONSerialization.h"
#include "Foundation/NSStringCompare.h"

namespace kz {

namespace {
// "results" must be a non-empty list of objects; its first one is the application.
const mac::Dictionary* firstResult(const mac::Dictionary& answer) {
    const mac::Array* results = answer["results"].array();
    if (!results || results->empty()) return nullptr;
    for (const auto& result : *results)
        if (!result.isDictionary()) return nullptr;
    return results->front().dictionary();
}
}  // namespace

KZUpdateLookup KZUpdateLookup::read(const mac::Data& answer, const std::optional<std::string>& appVersion) {
    KZUpdateLookup lookup;
    auto value = mac::JSONSerialization::jsonObject(answer, {.maxBytes = kMaxAnswerBytes, .maxValues = kMaxAnswerValues});
    if (!value) {
        lookup.error = value.error();
        return lookup;
    }
    const mac::Dictionary* object = value->dictionary();
    if (!object) {
        lookup.kind = Kind::notAnObject;
        return lookup;
    }
    lookup.kind = Kind::nothingNewer;
    auto count = (*object)["resultCount"].exactly<std::int64_t>();
    const mac::Dictionary* result = firstResult(*object);
    if (!count || *count < 1 || !result || !appVersion) return lookup;
    const std::string* version = (*result)["version"].string();
    if (!version) return lookup;
    // Notes are optional: an offer without them is still an offer.
    const std::string* notes = (*result)["releaseNotes"].string();
    if (mac::compare(*version, *appVersion, mac::NSNumericSearch) != mac::NSOrderedDescending) return lookup;
    lookup.kind = Kind::newer;
    lookup.version = *version;
    lookup.releaseNotes = notes ? *notes : std::string();
    lookup.appVersion = *appVersion;
    return lookup;
}

}  // namespace kz
