/*
 * Builds the flow layout in one pass and answers later queries from what that pass stored.
 * prepareLayout walks the collection view's sections in order, keeping a running position along
 * the scroll direction. For each section it asks the flow-layout delegate for the inset, spacings,
 * header and footer sizes, and each item's size, and falls back to the layout's own properties
 * when the delegate gives nothing. It stores item frames by index path and header and footer
 * frames in a list. The query methods only read these stored results. Each setter calls
 * invalidateLayout, so the next layout runs prepareLayout again.
 */
#include "AppKit/NSCollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>

#include "AppKit/NSCollectionView.h"

namespace mac {

MAC_OBJECT_IMPL(NSCollectionViewFlowLayout, NSCollectionViewLayout)

namespace {
// Non-finite, zero and negative values become 0, so usable(-5) and usable(NaN) both give 0. This
// keeps a bad setter or delegate value from moving positions backwards or spreading NaN into
// frames.
CGFloat usable(CGFloat v) { return std::isfinite(v) && v > 0 ? v : 0; }
CGSize usable(CGSize s) { return {usable(s.width), usable(s.height)}; }
}  // namespace

void NSCollectionViewFlowLayout::setScrollDirection(NSCollectionViewScrollDirection direction) {
    direction_ = direction;
    invalidateLayout();
}

void NSCollectionViewFlowLayout::setItemSize(CGSize size) {
    itemSize_ = usable(size);
    invalidateLayout();
}

void NSCollectionViewFlowLayout::setMinimumLineSpacing(CGFloat spacing) {
    lineSpacing_ = usable(spacing);
    invalidateLayout();
}

void NSCollectionViewFlowLayout::setMinimumInteritemSpacing(CGFloat spacing) {
    itemSpacing_ = usable(spacing);
    invalidateLayout();
}

void NSCollectionViewFlowLayout::setSectionInset(const NSEdgeInsets& inset) {
    sectionInset_ = inset;
    invalidateLayout();
}

void NSCollectionViewFlowLayout::setHeaderReferenceSize(CGSize size) {
    headerSize_ = usable(size);
    invalidateLayout();
}

void NSCollectionViewFlowLayout::setFooterReferenceSize(CGSize size) {
    footerSize_ = usable(size);
    invalidateLayout();
}

void NSCollectionViewFlowLayout::prepareLayout() {
    // Results are cleared first, so the early return without a collection view leaves no
    // attributes and a zero content size.
    items_.clear();
    supplementary_.clear();
    contentSize_ = {};
    auto view = collectionView();
    if (!view) return;
    auto delegate = view->flowLayoutDelegate();
    bool vertical = direction_ == NSCollectionViewScrollDirection::vertical;
    CGSize extent = view->layoutExtent();
    // across is the length each line fills: the extent's width for vertical flow, its height for
    // horizontal.
    CGFloat across = vertical ? extent.width : extent.height;
    // (along, across) positions to a frame: along runs down for vertical flow, right for horizontal.
    auto frameAt = [&](CGFloat along, CGFloat cross, CGFloat alongLength, CGFloat crossLength) {
        return vertical ? CGRect::make(cross, along, crossLength, alongLength) : CGRect::make(along, cross, alongLength, crossLength);
    };
    auto alongOf = [&](CGSize s) { return vertical ? s.height : s.width; };
    auto crossOf = [&](CGSize s) { return vertical ? s.width : s.height; };

    CGFloat pos = 0;
    std::int64_t sections = view->numberOfSections();
    for (std::int64_t s = 0; s < sections; ++s) {
        auto& layout = *this;
        // A value from the delegate wins for this section; value_or falls back to the property
        // when the delegate returns nothing.
        NSEdgeInsets inset = delegate ? delegate->collectionViewLayoutInsetForSectionAt(*view, layout, s).value_or(sectionInset_) : sectionInset_;
        CGFloat lineGap = usable(delegate ? delegate->collectionViewLayoutMinimumLineSpacingForSectionAt(*view, layout, s).value_or(lineSpacing_) : lineSpacing_);
        CGFloat itemGap =
            usable(delegate ? delegate->collectionViewLayoutMinimumInteritemSpacingForSectionAt(*view, layout, s).value_or(itemSpacing_) : itemSpacing_);
        CGSize header = usable(delegate ? delegate->collectionViewLayoutReferenceSizeForHeaderInSection(*view, layout, s).value_or(headerSize_) : headerSize_);
        CGSize footer = usable(delegate ? delegate->collectionViewLayoutReferenceSizeForFooterInSection(*view, layout, s).value_or(footerSize_) : footerSize_);
        CGFloat startInset = vertical ? inset.top : inset.left, endInset = vertical ? inset.bottom : inset.right;
        CGFloat crossStart = vertical ? inset.left : inset.top, crossEnd = vertical ? inset.right : inset.bottom;

        // A header with zero length along the flow is skipped entirely. Otherwise it spans the
        // whole across extent, placed before the section inset.
        if (alongOf(header) > 0) {
            supplementary_.push_back({{s, 0}, frameAt(pos, 0, alongOf(header), across), NSCollectionElementCategory::supplementaryView,
                                      NSCollectionElementKindSectionHeader});
            pos += alongOf(header);
        }
        pos += startInset;
        CGFloat cross = crossStart, lineThickness = 0;
        std::int64_t count = view->numberOfItemsInSection(s);
        for (std::int64_t i = 0; i < count; ++i) {
            NSIndexPath path{s, i};
            CGSize size = usable(delegate ? delegate->collectionViewLayoutSizeForItemAt(*view, layout, path).value_or(itemSize_) : itemSize_);
            // A line wraps only when the item is not the first on its line and its far edge would
            // pass across minus crossEnd. With across 200, no insets, items 50 wide and a gap of
            // 10, items start at 0, 60 and 120. The fourth would end at 230, so it wraps. An item
            // wider than the line still sits alone on its own line.
            if (cross > crossStart && cross + crossOf(size) > across - crossEnd) {
                // The next line starts after the thickest item of the finished line plus lineGap.
                pos += lineThickness + lineGap;
                cross = crossStart;
                lineThickness = 0;
            }
            items_[path] = {path, frameAt(pos, cross, alongOf(size), crossOf(size)), NSCollectionElementCategory::item, {}};
            cross += crossOf(size) + itemGap;
            lineThickness = std::max(lineThickness, alongOf(size));
        }
        // For an empty section lineThickness stays 0, so only the two insets are added.
        pos += lineThickness + endInset;
        if (alongOf(footer) > 0) {
            supplementary_.push_back({{s, 0}, frameAt(pos, 0, alongOf(footer), across), NSCollectionElementCategory::supplementaryView,
                                      NSCollectionElementKindSectionFooter});
            pos += alongOf(footer);
        }
    }
    // The content is exactly as wide (or tall) as the extent across the flow, and pos long.
    contentSize_ = vertical ? CGSize{across, pos} : CGSize{pos, across};
}

std::vector<NSCollectionViewLayoutAttributes> NSCollectionViewFlowLayout::layoutAttributesForElementsInRect(const CGRect& rect) const {
    std::vector<NSCollectionViewLayoutAttributes> found;
    // Both scans are linear, and items are returned before headers and footers.
    for (const auto& [path, attributes] : items_)
        if (attributes.frame.intersects(rect)) found.push_back(attributes);
    for (const auto& attributes : supplementary_)
        if (attributes.frame.intersects(rect)) found.push_back(attributes);
    return found;
}

std::optional<NSCollectionViewLayoutAttributes> NSCollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const {
    auto it = items_.find(indexPath);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

std::optional<NSCollectionViewLayoutAttributes> NSCollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const NSIndexPath& indexPath) const {
    // Only the kind and section are compared, so any item index finds the section's header or
    // footer, and the first match is returned.
    for (const auto& attributes : supplementary_)
        if (attributes.representedElementKind == kind && attributes.indexPath.section == indexPath.section) return attributes;
    return std::nullopt;
}

}  // namespace mac
