#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSIndexPath.h"
#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"

namespace mac {

class NSCollectionView;

inline const std::string NSCollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline const std::string NSCollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

enum class NSCollectionElementCategory : std::int64_t { item = 0, supplementaryView = 1 };

// Where one element of a collection view goes, in the collection view's (flipped) space.
struct NSCollectionViewLayoutAttributes {
    NSIndexPath indexPath;
    CGRect frame;
    NSCollectionElementCategory representedElementCategory = NSCollectionElementCategory::item;
    std::string representedElementKind;  // the supplementary kind
};

// Decides where a collection view's elements go. A layout works out every frame in prepareLayout
// (called once after each invalidation) and answers from that.
class NSCollectionViewLayout : public NSObject {
    MAC_OBJECT(NSCollectionViewLayout)
public:
    static std::shared_ptr<NSCollectionViewLayout> make() { return alloc<NSCollectionViewLayout>(); }

    std::shared_ptr<NSCollectionView> collectionView() const { return collectionView_.lock(); }
    // Asks for a new prepareLayout before the next answer, and a layout pass of the view.
    void invalidateLayout();
    void prepareIfNeeded();

    virtual void prepareLayout() {}
    virtual CGSize collectionViewContentSize() const { return {}; }
    virtual std::vector<NSCollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const CGRect& rect) const;
    virtual std::optional<NSCollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const;
    virtual std::optional<NSCollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                                                                                       const NSIndexPath& indexPath) const;

protected:
    NSCollectionViewLayout() = default;

private:
    friend class NSCollectionView;
    std::weak_ptr<NSCollectionView> collectionView_;
    bool prepared_ = false;
};

}  // namespace mac
