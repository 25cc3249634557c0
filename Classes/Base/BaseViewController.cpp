#include "Base/BaseViewController.h"

#include <cstdio>
#include <string>

#include "KZLog.h"

namespace zorvo {

MAC_OBJECT_IMPL(BaseViewController, mac::NSViewController)

BaseViewController::~BaseViewController() {
    char address[32];
    std::snprintf(address, sizeof address, "[%p]", static_cast<const void*>(this));
    KZLOG(kz::KZLogStyle::default_(), className_ + " " + address + " deinit");
}

}  // namespace zorvo
