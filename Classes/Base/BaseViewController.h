#pragma once

#include <string>

#include "AppKit/NSViewController.h"

namespace zorvo {

// The base of the tool's view controllers: it logs when one of them goes away, so a panel that
// outlives its switch shows up in the log.
class BaseViewController : public mac::NSViewController {
    MAC_OBJECT(BaseViewController)
public:
    static std::shared_ptr<BaseViewController> make() { return makeController<BaseViewController>(); }
    ~BaseViewController() override;

protected:
    BaseViewController() = default;
    // Every subclass's factory goes through here: the class name is taken while the whole object
    // exists, since a destructor only sees its own class.
    template <class T, class... Args>
    static std::shared_ptr<T> makeController(Args&&... args) {
        auto controller = alloc<T>(std::forward<Args>(args)...);
        controller->className_ = controller->objcClass().name();
        return controller;
    }

private:
    std::string className_;
};

}  // namespace zorvo
