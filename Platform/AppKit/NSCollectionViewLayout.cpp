/*
 * Base collection view layout: invalidateLayout clears the prepared flag and asks the owning view
 * for a layout pass, and prepareIfNeeded runs prepareLayout once until the next invalidation. The
 * query methods answer nothing; subclasses override them.
 */
#include "AppKit/NSCollectionViewLayout.h"

#include "AppKit/NSCollectionView.h"

namespace mac {

MAC_OBJECT_IMPL(NSCollectionViewLayout, NSObject)

void NSCollectionViewLayout::invalidateLayout() {
    prepared_ = false;
    if (auto view = collectionView()) view->setNeedsLayout(true);
}

void NSCollectionViewLayout::prepareIfNeeded() {
    if (prepared_) return;
    // The flag is set before prepareLayout runs, so a query made from inside prepareLayout does
    // not prepare again.
    prepared_ = true;
    prepareLayout();
}

std::vector<NSCollectionViewLayoutAttributes> NSCollectionViewLayout::layoutAttributesForElementsInRect(const CGRect&) const { return {}; }

std::optional<NSCollectionViewLayoutAttributes> NSCollectionViewLayout::layoutAttributesForItemAtIndexPath(const NSIndexPath&) const {
    return std::nullopt;
}

std::optional<NSCollectionViewLayoutAttributes> NSCollectionViewLayout::layoutAttributesForSupplementaryViewOfKind(const std::string&,
                                                                                                                   const NSIndexPath&) const {
    return std::nullopt;
}

}  // namespace mac
