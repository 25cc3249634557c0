#include "AppKit/NSCollectionView.h"

#include <gtest/gtest.h>

#include "AppKit/NSCollectionViewFlowLayout.h"
#include "AppKit/NSScrollView.h"
#include "AppKit/NSVisualEffectView.h"
#include "Testing/AppKitTest.h"

using namespace mac;

namespace {
// A data source of `count` items of 50 × 50 from one registered class, counting what it makes.
class Source : public NSCollectionViewDataSource, public NSCollectionViewDelegate {
public:
    std::int64_t collectionViewNumberOfItemsInSection(NSCollectionView&, std::int64_t) override { return count; }
    std::shared_ptr<NSCollectionViewItem> collectionViewItemForRepresentedObjectAt(NSCollectionView& view, const NSIndexPath& path) override {
        return view.makeItemWithIdentifier("cell", path);
    }
    NSIndexPathSet collectionViewShouldSelectItemsAt(NSCollectionView&, const NSIndexPathSet& proposed) override {
        return refuse ? NSIndexPathSet{} : proposed;
    }
    void collectionViewDidSelectItemsAt(NSCollectionView&, const NSIndexPathSet& paths) override { selected.push_back(*paths.begin()); }
    std::int64_t count = 100;
    bool refuse = false;
    std::vector<NSIndexPath> selected;
};

class CollectionViewTest : public test::AppKitTest {
protected:
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow(CGRect::make(0, 0, 230, 130));
        scroll = NSScrollView::make(window->contentView()->bounds());
        collection = NSCollectionView::make();
        layout = NSCollectionViewFlowLayout::make();
        collection->setCollectionViewLayout(layout);
        collection->registerClass([this] {
            ++made;
            return NSCollectionViewItem::make();
        }, "cell");
        collection->setDataSource(source);
        collection->setDelegate(source);
        collection->setSelectable(true);
        scroll->setDocumentView(collection);
        window->contentView()->addSubview(scroll);
        collection->reloadData();
        commit();
    }
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<NSScrollView> scroll;
    std::shared_ptr<NSCollectionView> collection;
    std::shared_ptr<NSCollectionViewFlowLayout> layout;
    int made = 0;
};
}  // namespace

TEST_F(CollectionViewTest, FlowLayoutFillsLinesAcrossTheWidth) {
    // 230 wide: items of 50 with 10 between fit four to a line.
    EXPECT_EQ(collection->layoutAttributesForItemAtIndexPath({0, 3})->frame, CGRect::make(180, 0, 50, 50));
    EXPECT_EQ(collection->layoutAttributesForItemAtIndexPath({0, 4})->frame, CGRect::make(0, 60, 50, 50));
    EXPECT_FALSE(collection->layoutAttributesForItemAtIndexPath({0, 100}));
    EXPECT_EQ(collection->frame().size, (CGSize{230, 25 * 60 - 10}));
}

TEST_F(CollectionViewTest, OnlyVisibleItemsAreMadeAndScrolledAwayOnesAreReused) {
    // 130 high: lines at 0, 60 and 120 show, 3 × 4 items.
    EXPECT_EQ(collection->visibleItems().size(), 12u);
    EXPECT_EQ(made, 12);
    scroll->contentView()->scrollToPoint({0, 600});
    commit();
    EXPECT_EQ(collection->indexPathsForVisibleItems().begin()->item, 40);
    EXPECT_EQ(made, 12) << "the items that scrolled away show the new index paths";
    EXPECT_EQ(collection->itemAtIndexPath({0, 40})->view()->frame(), CGRect::make(0, 600, 50, 50));
    EXPECT_FALSE(collection->itemAtIndexPath({0, 0}));
}

TEST_F(CollectionViewTest, TheWheelScrollsWithinTheDocument) {
    machine().scrollWheel(serverPoint(*scroll, {100, 60}), 0, -3, false);
    commit();
    EXPECT_EQ(scroll->contentView()->bounds().origin, (CGPoint{0, 30}));
    machine().scrollWheel(serverPoint(*scroll, {100, 60}), 0, 50, true);
    commit();
    EXPECT_EQ(scroll->contentView()->bounds().origin, (CGPoint{0, 0})) << "clamped at the top";
}

TEST_F(CollectionViewTest, ClicksSelectThroughTheDelegate) {
    click(*collection->itemAtIndexPath({0, 1})->view(), {10, 10});
    EXPECT_EQ(collection->selectionIndexPaths(), (NSIndexPathSet{{0, 1}}));
    EXPECT_TRUE(collection->itemAtIndexPath({0, 1})->isSelected());
    source->refuse = true;
    click(*collection->itemAtIndexPath({0, 2})->view(), {10, 10});
    EXPECT_EQ(collection->selectionIndexPaths(), (NSIndexPathSet{{0, 1}})) << "a refused click keeps the selection";
    EXPECT_EQ(source->selected, (std::vector<NSIndexPath>{{0, 1}}));
}

TEST_F(CollectionViewTest, ReloadReadsTheCountsAgain) {
    source->count = 2;
    collection->reloadData();
    commit();
    EXPECT_EQ(collection->numberOfItemsInSection(0), 2);
    EXPECT_EQ(collection->visibleItems().size(), 2u);
    EXPECT_FALSE(collection->makeItemWithIdentifier("unknown", {0, 0}));
}

TEST(NSVisualEffectView, EachMaterialShowsAFlatTintPerAppearance) {
    auto hud = NSVisualEffectView::make();
    hud->setMaterial(NSVisualEffectMaterial::hudWindow);
    auto light = hud->tintColor(*NSAppearance::named(NSAppearanceNameAqua));
    auto dark = hud->tintColor(*NSAppearance::named(NSAppearanceNameDarkAqua));
    EXPECT_GT(light.red(), dark.red());
    hud->setEmphasized(true);
    EXPECT_GT(hud->tintColor(*NSAppearance::named(NSAppearanceNameDarkAqua)).alpha(), dark.alpha());
    auto sidebar = NSVisualEffectView::make();
    sidebar->setMaterial(NSVisualEffectMaterial::sidebar);
    EXPECT_NE(sidebar->tintColor(*NSAppearance::named(NSAppearanceNameAqua)), light);
}
