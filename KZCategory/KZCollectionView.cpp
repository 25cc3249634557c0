#include "KZCollectionView.h"

#include <cmath>

namespace kz {

namespace {
// Turns the wheel sideways when the grid scrolls horizontally; otherwise a plain clip view.
class KZCollectionClipView : public mac::NSClipView {
    MAC_OBJECT(KZCollectionClipView)
public:
    static std::shared_ptr<KZCollectionClipView> make() { return makeView<KZCollectionClipView>(mac::CGRectZero); }

    void scrollWheel(const mac::NSEventRef& event) override {
        auto collection = std::dynamic_pointer_cast<mac::NSCollectionView>(documentView());
        auto flow = collection ? std::dynamic_pointer_cast<mac::NSCollectionViewFlowLayout>(collection->collectionViewLayout()) : nullptr;
        if (!flow || flow->scrollDirection() != mac::NSCollectionViewScrollDirection::horizontal) return NSClipView::scrollWheel(event);
        // Equal magnitudes take the vertical delta: a plain wheel scrolls the grid sideways.
        double delta = std::fabs(event->scrollingDeltaX()) > std::fabs(event->scrollingDeltaY()) ? event->scrollingDeltaX() : event->scrollingDeltaY();
        double factor = event->hasPreciseScrollingDeltas() ? 1.0 : 20.0;
        mac::CGRect b = bounds();
        b.origin.x -= delta * factor;  // not clamped to the document
        setBounds(b);
        mac::NSNotificationCenter::defaultCenter()->post(mac::NSScrollViewDidLiveScrollNotification, superview());
    }

protected:
    KZCollectionClipView() = default;
};

MAC_OBJECT_IMPL(KZCollectionClipView, mac::NSClipView)

CollectionViewRef shared(NSCollectionView& view) { return std::static_pointer_cast<NSCollectionView>(view.shared_from_this()); }

// The flow layout's own value when the layout asking is a flow layout, else the type's zero.
template <class T>
T flowValue(mac::NSCollectionViewLayout& layout, T (mac::NSCollectionViewFlowLayout::*get)() const) {
    auto* flow = dynamic_cast<mac::NSCollectionViewFlowLayout*>(&layout);
    return flow ? (flow->*get)() : T{};
}
}  // namespace

MAC_OBJECT_IMPL(KZCollectionView, mac::NSView, [](mac::ObjCClass& c) {
    c.addMethod("clipViewBoundsChanged:", [](mac::NSObject& self, const mac::Value& notification) {
        static_cast<KZCollectionView&>(self).clipViewBoundsChanged(notification.objectAs<mac::NSNotification>());
        return mac::Value();
    });
})

std::shared_ptr<KZCollectionView> KZCollectionView::make(const std::shared_ptr<mac::NSCollectionViewLayout>& layout) {
    auto view = make(mac::CGRectZero);
    view->collectionView_->setCollectionViewLayout(layout);
    return view;
}

void KZCollectionView::initWithFrame(const mac::CGRect& frame) {
    collectionView_ = mac::NSCollectionView::make();
    scrollView_ = mac::NSScrollView::make();
    NSView::initWithFrame(frame);
    setupCollectionView();
}

KZCollectionView::~KZCollectionView() { mac::NSNotificationCenter::defaultCenter()->removeObserver(this); }

std::shared_ptr<mac::NSClipView> KZCollectionView::clipView() {
    if (!clipView_) {
        clipView_ = KZCollectionClipView::make();
        clipView_->setPostsBoundsChangedNotifications(true);
    }
    return clipView_;
}

void KZCollectionView::setupCollectionView() {
    scrollView_->setContentView(clipView());
    scrollView_->setDocumentView(collectionView_);
    scrollView_->setBorderType(mac::NSBorderType::noBorder);
    scrollView_->setContentInsets(mac::NSEdgeInsetsZero);
    scrollView_->setDrawsBackground(false);
    scrollView_->setScrollerStyle(mac::NSScrollerStyle::overlay);
    scrollView_->setAutoresizingMask(mac::NSViewWidthSizable | mac::NSViewHeightSizable);
    addSubview(scrollView_);
    auto me = self<KZCollectionView>();
    collectionView_->setDelegate(std::shared_ptr<mac::NSCollectionViewDelegateFlowLayout>(me, this));
    collectionView_->setDataSource(std::shared_ptr<mac::NSCollectionViewDataSource>(me, this));
    collectionView_->setAllowsMultipleSelection(false);
    collectionView_->setAllowsEmptySelection(true);
    collectionView_->setSelectable(true);
    collectionView_->setBackgroundColors({mac::NSColor::clearColor()});
    mac::NSNotificationCenter::defaultCenter()->addObserver(me, "clipViewBoundsChanged:", std::string(mac::NSViewBoundsDidChangeNotification),
                                                            scrollView_->contentView());
}

void KZCollectionView::clipViewBoundsChanged(const std::shared_ptr<mac::NSNotification>& notification) {
    auto clip = notification ? std::dynamic_pointer_cast<mac::NSClipView>(notification->object()) : nullptr;
    if (clip != scrollView_->contentView()) return;
    if (scroll_) scroll_(scrollView_, collectionView_);
}

void KZCollectionView::registerItem(mac::NSCollectionViewItemFactory itemClass, const mac::NSUserInterfaceItemIdentifier& identifier) {
    collectionView_->registerClass(std::move(itemClass), identifier);
}

void KZCollectionView::registerSupplementary(mac::NSCollectionViewSupplementaryFactory viewClass, const std::string& kind,
                                             const mac::NSUserInterfaceItemIdentifier& identifier) {
    collectionView_->registerClassForSupplementaryView(std::move(viewClass), kind, identifier);
}

void KZCollectionView::registerItemNib(const std::shared_ptr<mac::NSNib>& nib, const mac::NSUserInterfaceItemIdentifier& identifier) {
    collectionView_->registerNib(nib, identifier);
}

void KZCollectionView::registerSupplementaryNib(const std::shared_ptr<mac::NSNib>& nib, const std::string& kind,
                                                const mac::NSUserInterfaceItemIdentifier& identifier) {
    collectionView_->registerNibForSupplementaryView(nib, kind, identifier);
}

void KZCollectionView::registerForDraggedTypes(const std::vector<mac::NSPasteboardType>& types) { collectionView_->registerForDraggedTypes(types); }

void KZCollectionView::reloadData() { collectionView_->reloadData(); }

void KZCollectionView::layout() {
    NSView::layout();
    scrollView_->setFrame(bounds());
}

// --- the answers: the closure when set, else the default ---

std::int64_t KZCollectionView::numberOfSectionsIn(NSCollectionView& view) {
    auto h = numberOfSections_;
    return h ? h(shared(view)) : 1;
}

std::int64_t KZCollectionView::collectionViewNumberOfItemsInSection(NSCollectionView& view, std::int64_t section) {
    auto h = numberOfItems_;
    return h ? h(shared(view), section) : 0;
}

std::shared_ptr<mac::NSCollectionViewItem> KZCollectionView::collectionViewItemForRepresentedObjectAt(NSCollectionView& view, const NSIndexPath& path) {
    auto h = item_;
    return h ? h(shared(view), path) : mac::NSCollectionViewItem::make();
}

std::shared_ptr<mac::NSView> KZCollectionView::collectionViewViewForSupplementaryElementOfKind(NSCollectionView& view, const std::string& kind,
                                                                                             const NSIndexPath& path) {
    auto h = supplementary_;
    auto made = h ? h(shared(view), kind, path) : nullptr;
    return made ? made : mac::NSView::make();
}

NSIndexPathSet KZCollectionView::collectionViewShouldSelectItemsAt(NSCollectionView& view, const NSIndexPathSet& proposed) {
    auto h = shouldSelect_;
    return h ? h(shared(view), proposed) : proposed;
}

void KZCollectionView::collectionViewDidSelectItemsAt(NSCollectionView& view, const NSIndexPathSet& paths) {
    if (auto h = select_) h(shared(view), paths);
}

NSIndexPathSet KZCollectionView::collectionViewShouldDeselectItemsAt(NSCollectionView& view, const NSIndexPathSet& proposed) {
    auto h = shouldDeselect_;
    return h ? h(shared(view), proposed) : proposed;
}

void KZCollectionView::collectionViewDidDeselectItemsAt(NSCollectionView& view, const NSIndexPathSet& paths) {
    if (auto h = deselect_) h(shared(view), paths);
}

bool KZCollectionView::collectionViewCanDragItemsAt(NSCollectionView& view, const NSIndexPathSet& paths, const mac::NSEventRef& event) {
    auto h = canDrag_;
    return h ? h(shared(view), paths, event) : true;
}

mac::ObjectRef KZCollectionView::collectionViewPasteboardWriterForItemAt(NSCollectionView& view, const NSIndexPath& path) {
    auto h = pasteboardWriter_;
    return h ? h(shared(view), path) : nullptr;
}

mac::NSDragOperation KZCollectionView::collectionViewValidateDrop(NSCollectionView& view, const std::shared_ptr<mac::NSDraggingInfo>& info,
                                                                  NSIndexPath& proposed, mac::NSCollectionViewDropOperation& operation) {
    auto h = validateDrop_;
    return h ? h(shared(view), info, proposed, operation) : mac::NSDragOperationNone;
}

bool KZCollectionView::collectionViewAcceptDrop(NSCollectionView& view, const std::shared_ptr<mac::NSDraggingInfo>& info, const NSIndexPath& path,
                                                mac::NSCollectionViewDropOperation operation) {
    auto h = acceptDrop_;
    return h ? h(shared(view), info, path, operation) : false;
}

std::optional<mac::CGSize> KZCollectionView::collectionViewLayoutSizeForItemAt(NSCollectionView& view, mac::NSCollectionViewLayout& layout,
                                                                               const NSIndexPath& path) {
    auto h = itemSize_;
    return h ? h(shared(view), path) : flowValue(layout, &mac::NSCollectionViewFlowLayout::itemSize);
}

std::optional<mac::NSEdgeInsets> KZCollectionView::collectionViewLayoutInsetForSectionAt(NSCollectionView& view, mac::NSCollectionViewLayout& layout,
                                                                                       std::int64_t section) {
    auto h = sectionInset_;
    return h ? h(shared(view), section) : flowValue(layout, &mac::NSCollectionViewFlowLayout::sectionInset);
}

std::optional<mac::CGFloat> KZCollectionView::collectionViewLayoutMinimumLineSpacingForSectionAt(NSCollectionView& view,
                                                                                                 mac::NSCollectionViewLayout& layout, std::int64_t section) {
    auto h = lineSpacing_;
    return h ? h(shared(view), section) : flowValue(layout, &mac::NSCollectionViewFlowLayout::minimumLineSpacing);
}

std::optional<mac::CGFloat> KZCollectionView::collectionViewLayoutMinimumInteritemSpacingForSectionAt(NSCollectionView& view,
                                                                                                      mac::NSCollectionViewLayout& layout,
                                                                                                      std::int64_t section) {
    auto h = itemSpacing_;
    return h ? h(shared(view), section) : flowValue(layout, &mac::NSCollectionViewFlowLayout::minimumInteritemSpacing);
}

std::optional<mac::CGSize> KZCollectionView::collectionViewLayoutReferenceSizeForHeaderInSection(NSCollectionView& view,
                                                                                                 mac::NSCollectionViewLayout& layout, std::int64_t section) {
    auto h = headerSize_;
    return h ? h(shared(view), section) : flowValue(layout, &mac::NSCollectionViewFlowLayout::headerReferenceSize);
}

std::optional<mac::CGSize> KZCollectionView::collectionViewLayoutReferenceSizeForFooterInSection(NSCollectionView& view,
                                                                                                 mac::NSCollectionViewLayout& layout, std::int64_t section) {
    auto h = footerSize_;
    return h ? h(shared(view), section) : flowValue(layout, &mac::NSCollectionViewFlowLayout::footerReferenceSize);
}

}  // namespace kz
