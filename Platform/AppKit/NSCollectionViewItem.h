#pragma once

#include <memory>
#include <string>

#include "AppKit/NSImageView.h"
#include "AppKit/NSIndexPath.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSViewController.h"

namespace mac {

class NSCollectionView;

enum class NSCollectionViewItemHighlightState : std::int64_t { none = 0, forSelection = 1, forDeselection = 2, asDropTarget = 3 };

// One cell of a collection view: a view controller whose view the collection view places. Items
// are made for the visible area only and reused: prepareForReuse runs before an item shows
// another index path.
class NSCollectionViewItem : public NSViewController {
    MAC_OBJECT(NSCollectionViewItem)
public:
    static std::shared_ptr<NSCollectionViewItem> make() { return alloc<NSCollectionViewItem>(); }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    NSCollectionViewItemHighlightState highlightState() const { return highlight_; }
    virtual void setHighlightState(NSCollectionViewItemHighlightState state) { highlight_ = state; }
    std::shared_ptr<NSCollectionView> collectionView() const { return collectionView_.lock(); }
    std::shared_ptr<NSImageView> imageView() const { return imageView_; }
    void setImageView(const std::shared_ptr<NSImageView>& view) { imageView_ = view; }
    std::shared_ptr<NSTextField> textField() const { return textField_; }
    void setTextField(const std::shared_ptr<NSTextField>& field) { textField_ = field; }
    const std::string& reuseIdentifier() const { return identifier_; }

    virtual void prepareForReuse() { setSelected(false); }

protected:
    NSCollectionViewItem() = default;

private:
    friend class NSCollectionView;
    bool selected_ = false;
    NSCollectionViewItemHighlightState highlight_ = NSCollectionViewItemHighlightState::none;
    std::weak_ptr<NSCollectionView> collectionView_;
    std::shared_ptr<NSImageView> imageView_;
    std::shared_ptr<NSTextField> textField_;
    std::string identifier_;
};

}  // namespace mac
