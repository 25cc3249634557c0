#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ObjC/NSObject.h"

namespace zorvo {

// An application left out of the switch list, named by its bundle identifier.
class BlacklistModel : public mac::NSObject {
    MAC_OBJECT(BlacklistModel)
public:
    static std::shared_ptr<BlacklistModel> make() { return alloc<BlacklistModel>(); }

    const std::optional<std::string>& bundleId() const { return bundleId_; }
    void setBundleId(std::optional<std::string> bundleId);

private:
    BlacklistModel() = default;
    std::optional<std::string> bundleId_;
};

}  // namespace zorvo
