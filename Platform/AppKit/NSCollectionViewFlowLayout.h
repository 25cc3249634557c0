#pragma once

#include <map>

#include "AppKit/NSCollectionViewLayout.h"
#include "AppKit/NSGeometry.h"

namespace mac {

enum class NSCollectionViewScrollDirection : std::int64_t { vertical = 0, horizontal = 1 };

// Items in lines: across the view's width line after line (vertical), or down its height column
// after column (horizontal), each line left- (or top-) aligned with the minimum spacings, sections
// one after another with their insets, headers and footers. Sizes, insets and spacings come from
// the collection view's flow-layout delegate when it gives them, else from these properties.
class NSCollectionViewFlowLayout : public NSCollectionViewLayout {
    MAC_OBJECT(NSCollectionViewFlowLayout)
public:
    static std::shared_ptr<NSCollectionViewFlowLayout> make() { return alloc<NSCollectionViewFlowLayout>(); }

    NSCollectionViewScrollDirection scrollDirection() const { return direction_; }
    void setScrollDirection(NSCollectionViewScrollDirection direction);
    CGSize itemSize() const { return itemSize_; }
    void setItemSize(CGSize size);
    CGFloat minimumLineSpacing() const { return lineSpacing_; }
    void setMinimumLineSpacing(CGFloat spacing);
    CGFloat minimumInteritemSpacing() const { return itemSpacing_; }
    void setMinimumInteritemSpacing(CGFloat spacing);
    NSEdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(const NSEdgeInsets& inset);
    CGSize headerReferenceSize() const { return headerSize_; }
    void setHeaderReferenceSize(CGSize size);
    CGSize footerReferenceSize() const { return footerSize_; }
    void setFooterReferenceSize(CGSize size);

    void prepareLayout() override;
    CGSize collectionViewContentSize() const override { return contentSize_; }
    std::vector<NSCollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const CGRect& rect) const override;
    std::optional<NSCollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const override;
    std::optional<NSCollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                                                                               const NSIndexPath& indexPath) const override;

protected:
    NSCollectionViewFlowLayout() = default;

private:
    NSCollectionViewScrollDirection direction_ = NSCollectionViewScrollDirection::vertical;
    CGSize itemSize_{50, 50};
    CGFloat lineSpacing_ = 10;
    CGFloat itemSpacing_ = 10;
    NSEdgeInsets sectionInset_;
    CGSize headerSize_;
    CGSize footerSize_;

    std::map<NSIndexPath, NSCollectionViewLayoutAttributes> items_;
    std::vector<NSCollectionViewLayoutAttributes> supplementary_;
    CGSize contentSize_;
};

}  // namespace mac
