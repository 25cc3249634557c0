/*
 * Gives BlacklistModel a key-value-coded "bundleId" ivar and sends each change through
 * changeValueForKey so that observers see it.
 */
#include "Main/BlacklistModel.h"

namespace zorvo {

MAC_OBJECT_IMPL(BlacklistModel, mac::NSObject, [](mac::ObjCClass& c) {
    // The getter turns no identifier into the empty Value; the setter stores nullopt for any Value
    // that is not a string.
    c.addIvar({"bundleId",
               [](const mac::NSObject& o) {
                   const auto& id = static_cast<const BlacklistModel&>(o).bundleId_;
                   return id ? mac::Value(*id) : mac::Value();
               },
               [](mac::NSObject& o, const mac::Value& v) {
                   auto text = v.string();
                   static_cast<BlacklistModel&>(o).bundleId_ = text ? std::optional<std::string>(*text) : std::nullopt;
               }});
})

void BlacklistModel::setBundleId(std::optional<std::string> bundleId) {
    changeValueForKey("bundleId", [&] { bundleId_ = std::move(bundleId); });
}

}  // namespace zorvo
