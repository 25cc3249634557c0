/*
 * Provides the MAC_OBJECT implementation for the class, with NSObject as its base.
 */
#include "AppKit/NSWorkspaceOpenConfiguration.h"

namespace mac {

MAC_OBJECT_IMPL(NSWorkspaceOpenConfiguration, NSObject)

}  // namespace mac
