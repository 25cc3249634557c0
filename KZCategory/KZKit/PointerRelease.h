#pragma once

namespace kz {

// Posts a left mouse-up where the pointer is, at the HID event tap: it ends any press that an
// alert or a window left behind before System Settings comes forward.
void PostMouseUpAtPointer();

}  // namespace kz
