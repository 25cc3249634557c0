/*
 * Binds KZPermissionView to its NSView base, adding no methods.
 */
#include "KZPermission/KZPermissionView.h"

namespace kz {

MAC_OBJECT_IMPL(KZPermissionView, mac::NSView)

}  // namespace kz
