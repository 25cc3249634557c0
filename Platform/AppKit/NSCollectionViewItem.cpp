/*
 * Contains only the MAC_OBJECT_IMPL line for the item class, with NSViewController as its base.
 */
#include "AppKit/NSCollectionViewItem.h"

namespace mac {

MAC_OBJECT_IMPL(NSCollectionViewItem, NSViewController)

}  // namespace mac
