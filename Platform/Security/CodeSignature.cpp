/*
 * Reads and writes an application bundle's signature record, a property list at a fixed place
 * inside the bundle whose Mac path is turned into a host path through the shared machine. Reading
 * rejects the whole record when it is not a dictionary, when the identifier is not text, or when
 * any authority is not text. A team identifier of another kind is only dropped. Writing leaves out
 * an empty authority list and an unset team, so reading gives back the same signature.
 */
#include "Security/CodeSignature.h"

#include <filesystem>

#include "Foundation/PropertyList.h"
#include "Sim/Machine.h"

namespace mac {

namespace {
constexpr const char* kIdentifier = "Identifier";
constexpr const char* kAuthority = "Authority";
constexpr const char* kTeamIdentifier = "TeamIdentifier";
}  // namespace

std::string CodeSignature::recordPath(const std::string& bundleMacPath) {
    return bundleMacPath + "/Contents/_CodeSignature/Signature.plist";
}

std::optional<CodeSignature> CodeSignature::read(const std::string& bundleMacPath) {
    auto record = PropertyList::readFile(sim::Machine::shared().hostPath(recordPath(bundleMacPath)));
    const Dictionary* fields = record ? record->dictionary() : nullptr;
    if (!fields) return std::nullopt;
    CodeSignature signature;
    const Value& identifier = (*fields)[kIdentifier];
    if (!identifier.isString()) return std::nullopt;
    signature.identifier = *identifier.string();
    const Value& authorities = (*fields)[kAuthority];
    // A missing authority list is allowed and reads as an empty list, which is an ad-hoc
    // signature.
    if (!authorities.isNull() && !authorities.isArray()) return std::nullopt;
    if (const Array* list = authorities.array()) {
        for (const Value& authority : *list) {
            if (!authority.isString()) return std::nullopt;
            signature.authorities.push_back(*authority.string());
        }
    }
    // A team identifier that is not text is taken as unset rather than making the record damaged.
    if (const std::string* team = (*fields)[kTeamIdentifier].string()) signature.teamIdentifier = *team;
    return signature;
}

bool CodeSignature::write(const std::string& bundleMacPath) const {
    Dictionary fields{{kIdentifier, identifier}};
    Array chain(authorities.begin(), authorities.end());
    // An empty chain is left out, and read takes the missing key as no authorities, so ad-hoc
    // signatures round-trip.
    if (!chain.empty()) fields.set(kAuthority, chain);
    if (teamIdentifier) fields.set(kTeamIdentifier, *teamIdentifier);
    std::string file = sim::Machine::shared().hostPath(recordPath(bundleMacPath));
    std::error_code ec;
    // A failure to create the folders is not returned here; only the result of writeFile is.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return PropertyList::writeFile(Value(fields), file);
}

}  // namespace mac
