#pragma once

#include <functional>
#include <memory>
#include <string>

#include "AppKit/NSCollectionView.h"
#include "AppKit/NSCollectionViewFlowLayout.h"
#include "AppKit/NSNib.h"
#include "AppKit/NSScrollView.h"
#include "Foundation/NSNotificationCenter.h"

namespace kz {

using mac::NSCollectionView;
using mac::NSIndexPath;
using mac::NSIndexPathSet;
using CollectionViewRef = std::shared_ptr<mac::NSCollectionView>;

// A grid without a data-source class: a view that owns a scroll view whose document is a collection
// view, and answers every data-source, delegate and flow-layout question of it by calling the closure
// for that question, or with a fixed default when the closure is unset. Its clip view turns the wheel
// sideways for a horizontal flow layout. Main thread.
class KZCollectionView : public mac::NSView, public mac::NSCollectionViewDataSource, public mac::NSCollectionViewDelegateFlowLayout {
    MAC_OBJECT(KZCollectionView)
public:
    using NumberOfSectionsHandler = std::function<std::int64_t(const CollectionViewRef&)>;
    using NumberOfItemsHandler = std::function<std::int64_t(const CollectionViewRef&, std::int64_t)>;
    using ItemHandler = std::function<std::shared_ptr<mac::NSCollectionViewItem>(const CollectionViewRef&, const NSIndexPath&)>;
    using SupplementaryViewHandler = std::function<std::shared_ptr<mac::NSView>(const CollectionViewRef&, const std::string&, const NSIndexPath&)>;
    using SelectionQuestionHandler = std::function<NSIndexPathSet(const CollectionViewRef&, const NSIndexPathSet&)>;
    using SelectionHandler = std::function<void(const CollectionViewRef&, const NSIndexPathSet&)>;
    using ScrollHandler = std::function<void(const std::shared_ptr<mac::NSScrollView>&, const CollectionViewRef&)>;
    using CanDragHandler = std::function<bool(const CollectionViewRef&, const NSIndexPathSet&, const mac::NSEventRef&)>;
    using PasteboardWriterHandler = std::function<mac::ObjectRef(const CollectionViewRef&, const NSIndexPath&)>;
    using ValidateDropHandler = std::function<mac::NSDragOperation(const CollectionViewRef&, const std::shared_ptr<mac::NSDraggingInfo>&, NSIndexPath&,
                                                                   mac::NSCollectionViewDropOperation&)>;
    using AcceptDropHandler = std::function<bool(const CollectionViewRef&, const std::shared_ptr<mac::NSDraggingInfo>&, const NSIndexPath&,
                                                 mac::NSCollectionViewDropOperation)>;
    using ItemSizeHandler = std::function<mac::CGSize(const CollectionViewRef&, const NSIndexPath&)>;
    using SectionInsetHandler = std::function<mac::NSEdgeInsets(const CollectionViewRef&, std::int64_t)>;
    using SpacingHandler = std::function<mac::CGFloat(const CollectionViewRef&, std::int64_t)>;
    using ReferenceSizeHandler = std::function<mac::CGSize(const CollectionViewRef&, std::int64_t)>;

    // init(layout:): a zero frame, then the layout given to the collection view.
    static std::shared_ptr<KZCollectionView> make(const std::shared_ptr<mac::NSCollectionViewLayout>& layout);
    // init(frame:)
    static std::shared_ptr<KZCollectionView> make(const mac::CGRect& frame = mac::CGRectZero) { return makeView<KZCollectionView>(frame); }
    ~KZCollectionView() override;

    const CollectionViewRef& collectionView() const { return collectionView_; }
    const std::shared_ptr<mac::NSScrollView>& scrollView() const { return scrollView_; }
    // Made on first read, posting its bounds changes; kept for the life of the view.
    std::shared_ptr<mac::NSClipView> clipView();

    void registerItem(mac::NSCollectionViewItemFactory itemClass, const mac::NSUserInterfaceItemIdentifier& identifier);
    void registerSupplementary(mac::NSCollectionViewSupplementaryFactory viewClass, const std::string& kind, const mac::NSUserInterfaceItemIdentifier& identifier);
    void registerItemNib(const std::shared_ptr<mac::NSNib>& nib, const mac::NSUserInterfaceItemIdentifier& identifier);
    void registerSupplementaryNib(const std::shared_ptr<mac::NSNib>& nib, const std::string& kind, const mac::NSUserInterfaceItemIdentifier& identifier);
    // The collection view, not this container, becomes the drag destination.
    void registerForDraggedTypes(const std::vector<mac::NSPasteboardType>& types) override;
    void reloadData();
    void layout() override;
    // The clip view's bounds moved (NSViewBoundsDidChangeNotification; "clipViewBoundsChanged:").
    void clipViewBoundsChanged(const std::shared_ptr<mac::NSNotification>& notification);

    // The closures, in field order; all start unset.
    const NumberOfSectionsHandler& numberOfSectionsHandler() const { return numberOfSections_; }
    void setNumberOfSectionsHandler(NumberOfSectionsHandler h) { numberOfSections_ = std::move(h); }
    const NumberOfItemsHandler& numberOfItemsHandler() const { return numberOfItems_; }
    void setNumberOfItemsHandler(NumberOfItemsHandler h) { numberOfItems_ = std::move(h); }
    const ItemHandler& itemHandler() const { return item_; }
    void setItemHandler(ItemHandler h) { item_ = std::move(h); }
    const SupplementaryViewHandler& supplementaryViewHandler() const { return supplementary_; }
    void setSupplementaryViewHandler(SupplementaryViewHandler h) { supplementary_ = std::move(h); }
    const SelectionQuestionHandler& shouldSelectHandler() const { return shouldSelect_; }
    void setShouldSelectHandler(SelectionQuestionHandler h) { shouldSelect_ = std::move(h); }
    const SelectionHandler& selectHandler() const { return select_; }
    void setSelectHandler(SelectionHandler h) { select_ = std::move(h); }
    const SelectionQuestionHandler& shouldDeselectHandler() const { return shouldDeselect_; }
    void setShouldDeselectHandler(SelectionQuestionHandler h) { shouldDeselect_ = std::move(h); }
    const SelectionHandler& deselectHandler() const { return deselect_; }
    void setDeselectHandler(SelectionHandler h) { deselect_ = std::move(h); }
    const ScrollHandler& scrollHandler() const { return scroll_; }
    void setScrollHandler(ScrollHandler h) { scroll_ = std::move(h); }
    const CanDragHandler& canDragHandler() const { return canDrag_; }
    void setCanDragHandler(CanDragHandler h) { canDrag_ = std::move(h); }
    const PasteboardWriterHandler& pasteboardWriterForItemHandler() const { return pasteboardWriter_; }
    void setPasteboardWriterForItemHandler(PasteboardWriterHandler h) { pasteboardWriter_ = std::move(h); }
    const ValidateDropHandler& validateDropHandler() const { return validateDrop_; }
    void setValidateDropHandler(ValidateDropHandler h) { validateDrop_ = std::move(h); }
    const AcceptDropHandler& acceptDropHandler() const { return acceptDrop_; }
    void setAcceptDropHandler(AcceptDropHandler h) { acceptDrop_ = std::move(h); }
    const ItemSizeHandler& itemSizeHandler() const { return itemSize_; }
    void setItemSizeHandler(ItemSizeHandler h) { itemSize_ = std::move(h); }
    const SectionInsetHandler& sectionInsetHandler() const { return sectionInset_; }
    void setSectionInsetHandler(SectionInsetHandler h) { sectionInset_ = std::move(h); }
    const SpacingHandler& lineSpacingHandler() const { return lineSpacing_; }
    void setLineSpacingHandler(SpacingHandler h) { lineSpacing_ = std::move(h); }
    const SpacingHandler& itemSpacingHandler() const { return itemSpacing_; }
    void setItemSpacingHandler(SpacingHandler h) { itemSpacing_ = std::move(h); }
    const ReferenceSizeHandler& headerSizeHandler() const { return headerSize_; }
    void setHeaderSizeHandler(ReferenceSizeHandler h) { headerSize_ = std::move(h); }
    const ReferenceSizeHandler& footerSizeHandler() const { return footerSize_; }
    void setFooterSizeHandler(ReferenceSizeHandler h) { footerSize_ = std::move(h); }

    // The answers to the collection view.
    std::int64_t numberOfSectionsIn(NSCollectionView& view) override;
    std::int64_t collectionViewNumberOfItemsInSection(NSCollectionView& view, std::int64_t section) override;
    std::shared_ptr<mac::NSCollectionViewItem> collectionViewItemForRepresentedObjectAt(NSCollectionView& view, const NSIndexPath& path) override;
    std::shared_ptr<mac::NSView> collectionViewViewForSupplementaryElementOfKind(NSCollectionView& view, const std::string& kind,
                                                                               const NSIndexPath& path) override;
    NSIndexPathSet collectionViewShouldSelectItemsAt(NSCollectionView& view, const NSIndexPathSet& proposed) override;
    void collectionViewDidSelectItemsAt(NSCollectionView& view, const NSIndexPathSet& paths) override;
    NSIndexPathSet collectionViewShouldDeselectItemsAt(NSCollectionView& view, const NSIndexPathSet& proposed) override;
    void collectionViewDidDeselectItemsAt(NSCollectionView& view, const NSIndexPathSet& paths) override;
    bool collectionViewCanDragItemsAt(NSCollectionView& view, const NSIndexPathSet& paths, const mac::NSEventRef& event) override;
    mac::ObjectRef collectionViewPasteboardWriterForItemAt(NSCollectionView& view, const NSIndexPath& path) override;
    mac::NSDragOperation collectionViewValidateDrop(NSCollectionView& view, const std::shared_ptr<mac::NSDraggingInfo>& info, NSIndexPath& proposed,
                                                    mac::NSCollectionViewDropOperation& operation) override;
    bool collectionViewAcceptDrop(NSCollectionView& view, const std::shared_ptr<mac::NSDraggingInfo>& info, const NSIndexPath& path,
                                  mac::NSCollectionViewDropOperation operation) override;
    std::optional<mac::CGSize> collectionViewLayoutSizeForItemAt(NSCollectionView& view, mac::NSCollectionViewLayout& layout, const NSIndexPath& path) override;
    std::optional<mac::NSEdgeInsets> collectionViewLayoutInsetForSectionAt(NSCollectionView& view, mac::NSCollectionViewLayout& layout,
                                                                         std::int64_t section) override;
    std::optional<mac::CGFloat> collectionViewLayoutMinimumLineSpacingForSectionAt(NSCollectionView& view, mac::NSCollectionViewLayout& layout,
                                                                                   std::int64_t section) override;
    std::optional<mac::CGFloat> collectionViewLayoutMinimumInteritemSpacingForSectionAt(NSCollectionView& view, mac::NSCollectionViewLayout& layout,
                                                                                        std::int64_t section) override;
    std::optional<mac::CGSize> collectionViewLayoutReferenceSizeForHeaderInSection(NSCollectionView& view, mac::NSCollectionViewLayout& layout,
                                                                                   std::int64_t section) override;
    std::optional<mac::CGSize> collectionViewLayoutReferenceSizeForFooterInSection(NSCollectionView& view, mac::NSCollectionViewLayout& layout,
                                                                                   std::int64_t section) override;

protected:
    KZCollectionView() = default;
    void initWithFrame(const mac::CGRect& frame) override;
    // The one-time set-up, run by every initialiser.
    virtual void setupCollectionView();

private:
    CollectionViewRef collectionView_;
    std::shared_ptr<mac::NSScrollView> scrollView_;
    std::shared_ptr<mac::NSClipView> clipView_;
    NumberOfSectionsHandler numberOfSections_;
    NumberOfItemsHandler numberOfItems_;
    ItemHandler item_;
    SupplementaryViewHandler supplementary_;
    SelectionQuestionHandler shouldSelect_;
    SelectionHandler select_;
    SelectionQuestionHandler shouldDeselect_;
    SelectionHandler deselect_;
    ScrollHandler scroll_;
    CanDragHandler canDrag_;
    PasteboardWriterHandler pasteboardWriter_;
    ValidateDropHandler validateDrop_;
    AcceptDropHandler acceptDrop_;
    ItemSizeHandler itemSize_;
    SectionInsetHandler sectionInset_;
    SpacingHandler lineSpacing_;
    SpacingHandler itemSpacing_;
    ReferenceSizeHandler headerSize_;
    ReferenceSizeHandler footerSize_;
};

}  // namespace kz
