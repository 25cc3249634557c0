#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSCollectionViewItem.h"
#include "AppKit/NSCollectionViewLayout.h"
#include "AppKit/NSColor.h"
#include "AppKit/NSGeometry.h"
#include "AppKit/NSIndexPath.h"
#include "AppKit/NSNib.h"
#include "AppKit/NSView.h"

namespace mac {

class NSCollectionView;

using NSDragOperation = std::uint64_t;
inline constexpr NSDragOperation NSDragOperationNone = 0;
inline constexpr NSDragOperation NSDragOperationCopy = 1;
inline constexpr NSDragOperation NSDragOperationMove = 16;
enum class NSCollectionViewDropOperation : std::int64_t { on = 0, before = 1 };

// What a drop brings. Drag sessions do not exist here: the drop entry points of the collection view
// are called directly with whatever object stands for the drop.
class NSDraggingInfo : public NSObject {
    MAC_OBJECT(NSDraggingInfo)
public:
    static std::shared_ptr<NSDraggingInfo> make() { return alloc<NSDraggingInfo>(); }

protected:
    NSDraggingInfo() = default;
};

using NSCollectionViewItemFactory = std::function<std::shared_ptr<NSCollectionViewItem>()>;
using NSCollectionViewSupplementaryFactory = std::function<std::shared_ptr<NSView>()>;

class NSCollectionViewDataSource {
public:
    virtual ~NSCollectionViewDataSource() = default;
    virtual std::int64_t numberOfSectionsIn(NSCollectionView&) { return 1; }
    virtual std::int64_t collectionViewNumberOfItemsInSection(NSCollectionView& view, std::int64_t section) = 0;
    virtual std::shared_ptr<NSCollectionViewItem> collectionViewItemForRepresentedObjectAt(NSCollectionView& view, const NSIndexPath& path) = 0;
    virtual std::shared_ptr<NSView> collectionViewViewForSupplementaryElementOfKind(NSCollectionView&, const std::string&, const NSIndexPath&) {
        return nullptr;
    }
};

// The selection and drag-and-drop questions. The defaults allow what is proposed and refuse drags.
class NSCollectionViewDelegate {
public:
    virtual ~NSCollectionViewDelegate() = default;
    virtual NSIndexPathSet collectionViewShouldSelectItemsAt(NSCollectionView&, const NSIndexPathSet& proposed) { return proposed; }
    virtual void collectionViewDidSelectItemsAt(NSCollectionView&, const NSIndexPathSet&) {}
    virtual NSIndexPathSet collectionViewShouldDeselectItemsAt(NSCollectionView&, const NSIndexPathSet& proposed) { return proposed; }
    virtual void collectionViewDidDeselectItemsAt(NSCollectionView&, const NSIndexPathSet&) {}
    virtual bool collectionViewCanDragItemsAt(NSCollectionView&, const NSIndexPathSet&, const NSEventRef&) { return false; }
    virtual ObjectRef collectionViewPasteboardWriterForItemAt(NSCollectionView&, const NSIndexPath&) { return nullptr; }
    virtual NSDragOperation collectionViewValidateDrop(NSCollectionView&, const std::shared_ptr<NSDraggingInfo>&, NSIndexPath&,
                                                       NSCollectionViewDropOperation&) {
        return NSDragOperationNone;
    }
    virtual bool collectionViewAcceptDrop(NSCollectionView&, const std::shared_ptr<NSDraggingInfo>&, const NSIndexPath&, NSCollectionViewDropOperation) {
        return false;
    }
};

// The flow layout's questions; an empty answer means "use the layout's own property".
class NSCollectionViewDelegateFlowLayout : public NSCollectionViewDelegate {
public:
    virtual std::optional<CGSize> collectionViewLayoutSizeForItemAt(NSCollectionView&, NSCollectionViewLayout&, const NSIndexPath&) { return std::nullopt; }
    virtual std::optional<NSEdgeInsets> collectionViewLayoutInsetForSectionAt(NSCollectionView&, NSCollectionViewLayout&, std::int64_t) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> collectionViewLayoutMinimumLineSpacingForSectionAt(NSCollectionView&, NSCollectionViewLayout&, std::int64_t) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> collectionViewLayoutMinimumInteritemSpacingForSectionAt(NSCollectionView&, NSCollectionViewLayout&, std::int64_t) {
        return std::nullopt;
    }
    virtual std::optional<CGSize> collectionViewLayoutReferenceSizeForHeaderInSection(NSCollectionView&, NSCollectionViewLayout&, std::int64_t) {
        return std::nullopt;
    }
    virtual std::optional<CGSize> collectionViewLayoutReferenceSizeForFooterInSection(NSCollectionView&, NSCollectionViewLayout&, std::int64_t) {
        return std::nullopt;
    }
};

// A grid of items from a data source, placed by a layout. Rules:
// - The view is flipped and sized by its layout's content (at least its clip view's size).
// - Items are made only for the visible area (the clip view's part of the document) and reused:
//   an item that scrolls away goes back to the queue of its identifier, and makeItemWithIdentifier
//   hands it out again after prepareForReuse. Counts are read at reloadData.
// - A click on an item selects it through the delegate's should/did questions; selecting in code
//   asks nobody. Data source and delegate are held weakly.
class NSCollectionView : public NSView {
    MAC_OBJECT(NSCollectionView)
public:
    static std::shared_ptr<NSCollectionView> make(const CGRect& frame = CGRectZero) { return makeView<NSCollectionView>(frame); }

    std::shared_ptr<NSCollectionViewLayout> collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(const std::shared_ptr<NSCollectionViewLayout>& layout);
    std::shared_ptr<NSCollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<NSCollectionViewDataSource>& source);
    std::shared_ptr<NSCollectionViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSCollectionViewDelegate>& delegate);
    std::shared_ptr<NSCollectionViewDelegateFlowLayout> flowLayoutDelegate() const;

    // Item classes are factories here (empty: none); nibs make their top-level objects.
    void registerClass(NSCollectionViewItemFactory factory, const NSUserInterfaceItemIdentifier& identifier);
    void registerNib(const std::shared_ptr<NSNib>& nib, const NSUserInterfaceItemIdentifier& identifier);
    void registerClassForSupplementaryView(NSCollectionViewSupplementaryFactory factory, const std::string& kind,
                                           const NSUserInterfaceItemIdentifier& identifier);
    void registerNibForSupplementaryView(const std::shared_ptr<NSNib>& nib, const std::string& kind, const NSUserInterfaceItemIdentifier& identifier);
    // A reused or new item; empty when nothing is registered under the identifier.
    std::shared_ptr<NSCollectionViewItem> makeItemWithIdentifier(const NSUserInterfaceItemIdentifier& identifier, const NSIndexPath& path);
    std::shared_ptr<NSView> makeSupplementaryViewOfKind(const std::string& kind, const NSUserInterfaceItemIdentifier& identifier,
                                                        const NSIndexPath& path);

    void reloadData();
    std::int64_t numberOfSections() const { return static_cast<std::int64_t>(counts_.size()); }
    std::int64_t numberOfItemsInSection(std::int64_t section) const;
    // Visible items only.
    std::shared_ptr<NSCollectionViewItem> itemAtIndexPath(const NSIndexPath& path) const;
    std::vector<std::shared_ptr<NSCollectionViewItem>> visibleItems() const;
    NSIndexPathSet indexPathsForVisibleItems() const;
    std::optional<NSIndexPath> indexPathForItem(const NSCollectionViewItem& item) const;
    std::optional<NSCollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& path) const;
    // The size the layout works in: the clip view's when the view is a scroll view's document.
    CGSize layoutExtent() const;

    const NSIndexPathSet& selectionIndexPaths() const { return selection_; }
    void setSelectionIndexPaths(const NSIndexPathSet& paths);
    void selectItemsAtIndexPaths(const NSIndexPathSet& paths);
    void deselectItemsAtIndexPaths(const NSIndexPathSet& paths);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    bool allowsMultipleSelection() const { return multiple_; }
    void setAllowsMultipleSelection(bool allows) { multiple_ = allows; }
    bool allowsEmptySelection() const { return allowsEmpty_; }
    void setAllowsEmptySelection(bool allows) { allowsEmpty_ = allows; }
    const std::vector<NSColorRef>& backgroundColors() const { return backgroundColors_; }
    void setBackgroundColors(const std::vector<NSColorRef>& colors);

    // The drag-and-drop entry points, answered by the delegate.
    bool canDragItemsAtIndexPaths(const NSIndexPathSet& paths, const NSEventRef& event);
    ObjectRef pasteboardWriterForItemAtIndexPath(const NSIndexPath& path);
    NSDragOperation validateDrop(const std::shared_ptr<NSDraggingInfo>& info, NSIndexPath& proposed, NSCollectionViewDropOperation& operation);
    bool acceptDrop(const std::shared_ptr<NSDraggingInfo>& info, const NSIndexPath& path, NSCollectionViewDropOperation operation);

    bool isFlipped() const override { return true; }
    void layout() override;
    void prepareContentInRect(const CGRect& rect) override;
    void mouseDown(const NSEventRef& event) override;
    bool wantsUpdateLayer() const override { return true; }
    void updateLayer() override;

protected:
    NSCollectionView() = default;

private:
    void tile();
    void enqueue(const std::shared_ptr<NSCollectionViewItem>& item);
    // A click or code changes the selection; `ask` puts the delegate's questions first.
    void changeSelection(const NSIndexPathSet& select, const NSIndexPathSet& deselect, bool ask);

    std::shared_ptr<NSCollectionViewLayout> layout_;
    std::weak_ptr<NSCollectionViewDataSource> dataSource_;
    std::weak_ptr<NSCollectionViewDelegate> delegate_;
    std::map<NSUserInterfaceItemIdentifier, NSCollectionViewItemFactory> itemClasses_;
    std::map<NSUserInterfaceItemIdentifier, std::shared_ptr<NSNib>> itemNibs_;
    std::map<std::pair<std::string, NSUserInterfaceItemIdentifier>, NSCollectionViewSupplementaryFactory> supplementaryClasses_;
    std::map<std::pair<std::string, NSUserInterfaceItemIdentifier>, std::shared_ptr<NSNib>> supplementaryNibs_;
    std::map<NSUserInterfaceItemIdentifier, std::vector<std::shared_ptr<NSCollectionViewItem>>> reuse_;
    std::vector<std::int64_t> counts_;
    std::map<NSIndexPath, std::shared_ptr<NSCollectionViewItem>> shown_;
    std::map<std::pair<std::string, NSIndexPath>, std::shared_ptr<NSView>> shownSupplementary_;
    CGSize preparedExtent_;
    NSIndexPathSet selection_;
    bool selectable_ = false;
    bool multiple_ = false;
    bool allowsEmpty_ = true;
    std::vector<NSColorRef> backgroundColors_;
};

}  // namespace mac
