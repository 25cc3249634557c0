/*
 * Implements a collection view that shows items and supplementary views supplied by a data source
 * and placed by a layout object, which holds a reference back to this view. reloadData caches the
 * section and item counts, returns shown items to per-identifier reuse queues and invalidates the
 * layout. layout() prepares the layout for the clip view's size, sizes the document to the
 * content, and calls tile(), which keeps views only for the visible rect. makeItemWithIdentifier
 * serves items from reuse queues, registered factories or nibs. Selection is a set of index paths
 * that changeSelection updates, consulting the delegate for mouse clicks.
 */
#include "AppKit/NSCollectionView.h"

#include <algorithm>

#include "AppKit/NSClipView.h"

namespace mac {

MAC_OBJECT_IMPL(NSDraggingInfo, NSObject)
MAC_OBJECT_IMPL(NSCollectionView, NSView)

void NSCollectionView::setCollectionViewLayout(const std::shared_ptr<NSCollectionViewLayout>& layout) {
    // The old layout's back-reference is cleared so it no longer points here. The new layout is
    // invalidated because any attributes it has cached were computed for another view or for none.
    if (layout_) layout_->collectionView_.reset();
    layout_ = layout;
    if (layout_) {
        layout_->collectionView_ = self<NSCollectionView>();
        layout_->invalidateLayout();
    }
    setNeedsLayout(true);
}

void NSCollectionView::setDataSource(const std::shared_ptr<NSCollectionViewDataSource>& source) { dataSource_ = source; }

// The layout is invalidated because flowLayoutDelegate() is derived from this delegate.
void NSCollectionView::setDelegate(const std::shared_ptr<NSCollectionViewDelegate>& delegate) {
    delegate_ = delegate;
    if (layout_) layout_->invalidateLayout();
}

std::shared_ptr<NSCollectionViewDelegateFlowLayout> NSCollectionView::flowLayoutDelegate() const {
    return std::dynamic_pointer_cast<NSCollectionViewDelegateFlowLayout>(delegate());
}

// Registering a class for an identifier drops any nib registered under it, and a null factory
// removes both. The same rule holds for nibs and for supplementary views below.
void NSCollectionView::registerClass(NSCollectionViewItemFactory factory, const NSUserInterfaceItemIdentifier& identifier) {
    itemNibs_.erase(identifier);
    if (factory) {
        itemClasses_[identifier] = std::move(factory);
    } else {
        itemClasses_.erase(identifier);
    }
}

void NSCollectionView::registerNib(const std::shared_ptr<NSNib>& nib, const NSUserInterfaceItemIdentifier& identifier) {
    itemClasses_.erase(identifier);
    if (nib) {
        itemNibs_[identifier] = nib;
    } else {
        itemNibs_.erase(identifier);
    }
}

void NSCollectionView::registerClassForSupplementaryView(NSCollectionViewSupplementaryFactory factory, const std::string& kind,
                                                         const NSUserInterfaceItemIdentifier& identifier) {
    auto key = std::make_pair(kind, identifier);
    supplementaryNibs_.erase(key);
    if (factory) {
        supplementaryClasses_[key] = std::move(factory);
    } else {
        supplementaryClasses_.erase(key);
    }
}

void NSCollectionView::registerNibForSupplementaryView(const std::shared_ptr<NSNib>& nib, const std::string& kind,
                                                       const NSUserInterfaceItemIdentifier& identifier) {
    auto key = std::make_pair(kind, identifier);
    supplementaryClasses_.erase(key);
    if (nib) {
        supplementaryNibs_[key] = nib;
    } else {
        supplementaryNibs_.erase(key);
    }
}

// Tried in order: a queued item for the identifier (reset with prepareForReuse), then a registered
// factory, then the first NSCollectionViewItem among the nib's objects. Returns null when none
// applies. The index path is ignored, and reuse_[identifier] creates an empty queue for an unknown
// identifier.
std::shared_ptr<NSCollectionViewItem> NSCollectionView::makeItemWithIdentifier(const NSUserInterfaceItemIdentifier& identifier, const NSIndexPath&) {
    auto& queue = reuse_[identifier];
    std::shared_ptr<NSCollectionViewItem> item;
    if (!queue.empty()) {
        item = queue.back();
        queue.pop_back();
        item->prepareForReuse();
    } else if (auto cls = itemClasses_.find(identifier); cls != itemClasses_.end()) {
        item = cls->second();
    } else if (auto nib = itemNibs_.find(identifier); nib != itemNibs_.end()) {
        for (const auto& object : nib->second->instantiate())
            if ((item = std::dynamic_pointer_cast<NSCollectionViewItem>(object))) break;
    }
    if (!item) return nullptr;
    item->identifier_ = identifier;
    item->collectionView_ = self<NSCollectionView>();
    return item;
}

// Supplementary views are not taken from a reuse queue: each call builds a new view from the
// factory, or takes the first NSView among the nib's objects.
std::shared_ptr<NSView> NSCollectionView::makeSupplementaryViewOfKind(const std::string& kind, const NSUserInterfaceItemIdentifier& identifier,
                                                                      const NSIndexPath&) {
    auto key = std::make_pair(kind, identifier);
    if (auto cls = supplementaryClasses_.find(key); cls != supplementaryClasses_.end()) return cls->second();
    if (auto nib = supplementaryNibs_.find(key); nib != supplementaryNibs_.end())
        for (const auto& object : nib->second->instantiate())
            if (auto view = std::dynamic_pointer_cast<NSView>(object)) return view;
    return nullptr;
}

// The view is removed from its superview only if it is loaded, so queueing an item does not load
// its view.
void NSCollectionView::enqueue(const std::shared_ptr<NSCollectionViewItem>& item) {
    if (item->isViewLoaded()) item->view()->removeFromSuperview();
    reuse_[item->identifier_].push_back(item);
}

// Example: with sections of 3 and 5 items, a selected path (1,4) stays and (0,3) is dropped.
// Negative counts from the data source become 0.
void NSCollectionView::reloadData() {
    for (const auto& [path, item] : shown_) enqueue(item);
    shown_.clear();
    for (const auto& [key, view] : shownSupplementary_) view->removeFromSuperview();
    shownSupplementary_.clear();
    counts_.clear();
    auto source = dataSource();
    // The counts are read once here. numberOfItemsInSection and changeSelection use this cache
    // until the next reload.
    std::int64_t sections = source ? std::max<std::int64_t>(0, source->numberOfSectionsIn(*this)) : 0;
    for (std::int64_t s = 0; s < sections; ++s) counts_.push_back(std::max<std::int64_t>(0, source->collectionViewNumberOfItemsInSection(*this, s)));
    std::erase_if(selection_, [&](const NSIndexPath& p) { return p.section >= sections || p.item >= counts_[static_cast<std::size_t>(p.section)]; });
    if (layout_) layout_->invalidateLayout();
    setNeedsLayout(true);
}

std::int64_t NSCollectionView::numberOfItemsInSection(std::int64_t section) const {
    if (section < 0 || section >= numberOfSections()) return 0;
    return counts_[static_cast<std::size_t>(section)];
}

// Inside a clip view, the layout is sized to the visible window rather than to this view's own
// frame, which layout() resizes.
CGSize NSCollectionView::layoutExtent() const {
    if (auto clip = std::dynamic_pointer_cast<NSClipView>(superview())) return clip->bounds().size;
    return bounds().size;
}

void NSCollectionView::layout() {
    NSView::layout();
    if (!layout_) return;
    CGSize extent = layoutExtent();
    // Only a change of extent forces the layout to prepare again; otherwise prepareIfNeeded
    // prepares it again only after an invalidation.
    if (!(extent == preparedExtent_)) {
        preparedExtent_ = extent;
        layout_->prepared_ = false;  // lines break at the new width
    }
    layout_->prepareIfNeeded();
    // The document is as large as the content, and never smaller than the window onto it.
    CGSize content = layout_->collectionViewContentSize();
    // Example: content 300×800 in a 400×600 clip view gives a 400×800 frame.
    setFrameSize({std::max(content.width, extent.width), std::max(content.height, extent.height)});
    // Sizing the document marks it for layout again; this pass has just done that layout.
    setNeedsLayout(false);
    tile();
}

// Scrolling changes the visible rect, so a layout pass runs again and tiles the newly visible
// elements.
void NSCollectionView::prepareContentInRect(const CGRect& rect) {
    NSView::prepareContentInRect(rect);
    setNeedsLayout(true);
}

// Works in three passes: keep the shown views that are still wanted, queue or remove the rest,
// then create whatever is missing and set every frame. With no layout or an empty visible rect,
// every shown view is removed.
void NSCollectionView::tile() {
    auto source = dataSource();
    CGRect visible = visibleRect();
    std::vector<NSCollectionViewLayoutAttributes> wanted;
    if (layout_ && !visible.isEmpty()) wanted = layout_->layoutAttributesForElementsInRect(visible);
    // Items that left the visible area go back to their queue first, so the new ones reuse them.
    std::map<NSIndexPath, std::shared_ptr<NSCollectionViewItem>> kept;
    std::map<std::pair<std::string, NSIndexPath>, std::shared_ptr<NSView>> keptSupplementary;
    for (const auto& a : wanted) {
        if (a.representedElementCategory == NSCollectionElementCategory::item) {
            if (auto it = shown_.find(a.indexPath); it != shown_.end()) kept.insert(*it);
        } else if (auto it = shownSupplementary_.find({a.representedElementKind, a.indexPath}); it != shownSupplementary_.end()) {
            keptSupplementary.insert(*it);
        }
    }
    for (const auto& [path, item] : shown_)
        if (!kept.count(path)) enqueue(item);
    for (const auto& [key, view] : shownSupplementary_)
        if (!keptSupplementary.count(key)) view->removeFromSuperview();
    shown_ = std::move(kept);
    shownSupplementary_ = std::move(keptSupplementary);
    // Without a data source, the kept views stay but none are created.
    if (!source) return;
    for (const auto& a : wanted) {
        if (a.representedElementCategory == NSCollectionElementCategory::item) {
            // operator[] inserts an empty slot. The slot is erased again when the data source
            // returns no item, so shown_ holds only real items.
            auto& item = shown_[a.indexPath];
            if (!item) {
                item = source->collectionViewItemForRepresentedObjectAt(*this, a.indexPath);
                if (!item) {
                    shown_.erase(a.indexPath);
                    continue;
                }
                item->collectionView_ = self<NSCollectionView>();
                // A new item takes its selected look from selection_, which is kept by index path
                // and not by item.
                item->setSelected(selection_.count(a.indexPath) > 0);
            }
            auto view = item->view();
            view->setFrame(a.frame);
            // A view already in this collection view is not added again, only given its new frame.
            if (view->superview().get() != this) addSubview(view);
        } else {
            auto& view = shownSupplementary_[{a.representedElementKind, a.indexPath}];
            if (!view) view = source->collectionViewViewForSupplementaryElementOfKind(*this, a.representedElementKind, a.indexPath);
            if (!view) {
                shownSupplementary_.erase({a.representedElementKind, a.indexPath});
                continue;
            }
            view->setFrame(a.frame);
            // Supplementary views are added below the other subviews, so items draw over them.
            if (view->superview().get() != this) addSubview(view, NSWindowBelow, nullptr);
        }
    }
}

// Only items currently shown are found; a valid path whose item is off screen returns null.
std::shared_ptr<NSCollectionViewItem> NSCollectionView::itemAtIndexPath(const NSIndexPath& path) const {
    auto it = shown_.find(path);
    return it == shown_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<NSCollectionViewItem>> NSCollectionView::visibleItems() const {
    std::vector<std::shared_ptr<NSCollectionViewItem>> items;
    for (const auto& [path, item] : shown_) items.push_back(item);
    return items;
}

NSIndexPathSet NSCollectionView::indexPathsForVisibleItems() const {
    NSIndexPathSet paths;
    for (const auto& [path, item] : shown_) paths.insert(path);
    return paths;
}

// A linear search over the shown items, comparing by object identity.
std::optional<NSIndexPath> NSCollectionView::indexPathForItem(const NSCollectionViewItem& item) const {
    for (const auto& [path, shown] : shown_)
        if (shown.get() == &item) return path;
    return std::nullopt;
}

// The layout is prepared first, so attributes are available before any layout pass has run.
std::optional<NSCollectionViewLayoutAttributes> NSCollectionView::layoutAttributesForItemAtIndexPath(const NSIndexPath& path) const {
    if (!layout_) return std::nullopt;
    layout_->prepareIfNeeded();
    return layout_->layoutAttributesForItemAtIndexPath(path);
}

// The delegate is consulted only when ask is true; the public setters pass false and mouseDown
// passes true. If the delegate refuses every proposed selection, nothing changes, not even the
// deselection. Paths beyond the cached counts are ignored, and the Did callbacks name only the
// paths that actually changed.
void NSCollectionView::changeSelection(const NSIndexPathSet& select, const NSIndexPathSet& deselect, bool ask) {
    auto d = ask ? delegate() : nullptr;
    NSIndexPathSet in = d && !select.empty() ? d->collectionViewShouldSelectItemsAt(*this, select) : select;
    if (!select.empty() && in.empty()) return;  // a refused selection leaves the old one
    NSIndexPathSet out = d && !deselect.empty() ? d->collectionViewShouldDeselectItemsAt(*this, deselect) : deselect;
    NSIndexPathSet removed, added;
    for (const auto& p : out)
        if (selection_.erase(p)) removed.insert(p);
    for (const auto& p : in)
        if (p.section < numberOfSections() && p.item < numberOfItemsInSection(p.section) && selection_.insert(p).second) added.insert(p);
    for (const auto& p : removed)
        if (auto item = itemAtIndexPath(p)) item->setSelected(false);
    for (const auto& p : added)
        if (auto item = itemAtIndexPath(p)) item->setSelected(true);
    if (d && !removed.empty()) d->collectionViewDidDeselectItemsAt(*this, removed);
    if (d && !added.empty()) d->collectionViewDidSelectItemsAt(*this, added);
}

// The paths to drop are those selected now and absent from the new set. Both sets go through
// changeSelection without asking the delegate.
void NSCollectionView::setSelectionIndexPaths(const NSIndexPathSet& paths) {
    NSIndexPathSet gone;
    for (const auto& p : selection_)
        if (!paths.count(p)) gone.insert(p);
    changeSelection(paths, gone, false);
}

void NSCollectionView::selectItemsAtIndexPaths(const NSIndexPathSet& paths) { changeSelection(paths, {}, false); }

void NSCollectionView::deselectItemsAtIndexPaths(const NSIndexPathSet& paths) { changeSelection({}, paths, false); }

void NSCollectionView::setBackgroundColors(const std::vector<NSColorRef>& colors) {
    backgroundColors_ = colors;
    setNeedsDisplay(true);
}

// Only the first background colour fills the layer; with none set, the control background colour
// is used.
void NSCollectionView::updateLayer() {
    NSColorRef first = backgroundColors_.empty() ? NSColor::controlBackgroundColor() : backgroundColors_.front();
    renderingLayer()->setBackgroundColor(first ? std::optional<CGColor>(first->cgColor()) : std::nullopt);
}

// A view that is not selectable passes the click to NSView. A click on empty space clears the
// selection only when an empty selection is allowed. A click on an item already selected does
// nothing. Otherwise the hit item is selected, and unless multiple selection is on, the others are
// deselected. Where items overlap, the last in index-path order wins.
void NSCollectionView::mouseDown(const NSEventRef& event) {
    if (!selectable_) return NSView::mouseDown(event);
    CGPoint p = convertPointFromView(event->locationInWindow(), nullptr);
    std::optional<NSIndexPath> hit;
    for (const auto& [path, item] : shown_)
        if (item->isViewLoaded() && mouseInRect(p, item->view()->frame())) hit = path;
    if (!hit) {
        if (allowsEmpty_ && !selection_.empty()) changeSelection({}, selection_, true);
        return;
    }
    if (selection_.count(*hit)) return;
    NSIndexPathSet others;
    if (!multiple_) others = selection_;
    changeSelection({*hit}, others, true);
}

// Drag and drop questions go to the delegate. Without one, dragging is refused, drops validate to
// NSDragOperationNone, and no pasteboard writer is given.
bool NSCollectionView::canDragItemsAtIndexPaths(const NSIndexPathSet& paths, const NSEventRef& event) {
    auto d = delegate();
    return d && d->collectionViewCanDragItemsAt(*this, paths, event);
}

ObjectRef NSCollectionView::pasteboardWriterForItemAtIndexPath(const NSIndexPath& path) {
    auto d = delegate();
    return d ? d->collectionViewPasteboardWriterForItemAt(*this, path) : nullptr;
}

NSDragOperation NSCollectionView::validateDrop(const std::shared_ptr<NSDraggingInfo>& info, NSIndexPath& proposed, NSCollectionViewDropOperation& operation) {
    auto d = delegate();
    return d ? d->collectionViewValidateDrop(*this, info, proposed, operation) : NSDragOperationNone;
}

bool NSCollectionView::acceptDrop(const std::shared_ptr<NSDraggingInfo>& info, const NSIndexPath& path, NSCollectionViewDropOperation operation) {
    auto d = delegate();
    return d && d->collectionViewAcceptDrop(*this, info, path, operation);
}

}  // namespace mac
