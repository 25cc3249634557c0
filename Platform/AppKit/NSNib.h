#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ObjC/NSObject.h"

namespace mac {

// An interface archive stands in as an object holding a factory: instantiating it makes its
// top-level objects afresh.
class NSNib : public NSObject {
    MAC_OBJECT(NSNib)
public:
    using Factory = std::function<std::vector<ObjectRef>()>;
    // Empty for an empty factory.
    static std::shared_ptr<NSNib> make(Factory factory);
    std::vector<ObjectRef> instantiate() const { return factory_(); }

private:
    explicit NSNib(Factory factory) : factory_(std::move(factory)) {}
    Factory factory_;
};

}  // namespace mac
