#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ObjC/NSObject.h"

namespace kz {

// A base that watches its own stored properties through key-value observing and reports every
// change to one closure. The closure lives in the object's associated values, so the class itself
// adds no stored fields to its subclasses' ivar lists.
class KVO : public mac::NSObject {
    MAC_OBJECT(KVO)
public:
    // Key path, new value, old value (the absent value when the change carries none).
    using Handler = std::function<void(const std::string& keyPath, const mac::Value& newValue, const mac::Value& oldValue)>;

    static std::shared_ptr<KVO> make() { return alloc<KVO>(); }

    virtual Handler kvoHandler();
    // An empty closure removes the handler.
    virtual void setKvoHandler(Handler handler);
    // true adds one self-registration per stored property (new and old values); false removes one.
    virtual void kvo(bool on);

    void observeValueForKeyPath(const std::optional<std::string>& keyPath, const std::shared_ptr<mac::NSObject>& object,
                                const mac::Dictionary& change, void* context) override;

protected:
    KVO() = default;

    // The ivar names of `cls`, its own first, then each superclass's; the root class has none.
    static std::vector<std::string> getAllProperties(const mac::ObjCClass& cls);
};

}  // namespace kz
