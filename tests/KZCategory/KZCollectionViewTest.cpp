#include "KZCollectionView.h"

#include <gtest/gtest.h>

#include "Foundation/NSNotificationCenter.h"
#include "Testing/AppKitTest.h"

namespace kz {
using mac::CGRect;

namespace {
class KZCollectionViewTest : public mac::test::AppKitTest {
protected:
    std::shared_ptr<KZCollectionView> grid(mac::NSCollectionViewScrollDirection direction, CGRect frame = CGRect::make(0, 0, 230, 130)) {
        window = makeWindow(frame);
        layout = mac::NSCollectionViewFlowLayout::make();
        layout->setScrollDirection(direction);
        auto view = KZCollectionView::make(layout);
        view->setFrame(window->contentView()->bounds());
        view->registerItem([this] {
            ++made;
            return mac::NSCollectionViewItem::make();
        }, "cell");
        view->setNumberOfItemsHandler([this](const auto&, std::int64_t) { return count; });
        view->setItemHandler([](const CollectionViewRef& cv, const NSIndexPath& path) { return cv->makeItemWithIdentifier("cell", path); });
        view->setScrollHandler([this](const auto& scroll, const auto& cv) {
            EXPECT_TRUE(scroll && cv);
            ++scrolls;
        });
        window->contentView()->addSubview(view);
        view->reloadData();
        commit();
        return view;
    }
    void wheel(const KZCollectionView& view, double dx, double dy, bool precise) {
        machine().scrollWheel(serverPoint(view, {100, 60}), dx, dy, precise);
        commit();
    }
    std::shared_ptr<mac::NSWindow> window;
    std::shared_ptr<mac::NSCollectionViewFlowLayout> layout;
    std::int64_t count = 100;
    int made = 0;
    int scrolls = 0;
};
}  // namespace

TEST_F(KZCollectionViewTest, UnsetClosuresGiveTheFixedDefaults) {
    auto view = KZCollectionView::make(mac::NSCollectionViewLayout::make());
    auto& cv = *view->collectionView();
    EXPECT_EQ(view->numberOfSectionsIn(cv), 1);
    EXPECT_EQ(view->collectionViewNumberOfItemsInSection(cv, 0), 0);
    EXPECT_TRUE(view->collectionViewItemForRepresentedObjectAt(cv, {0, 0}));
    view->setSupplementaryViewHandler([](const auto&, const std::string&, const NSIndexPath&) { return std::shared_ptr<mac::NSView>(); });
    EXPECT_TRUE(view->collectionViewViewForSupplementaryElementOfKind(cv, mac::NSCollectionElementKindSectionHeader, {0, 0}));
    EXPECT_EQ(view->collectionViewShouldSelectItemsAt(cv, {{0, 3}}), (NSIndexPathSet{{0, 3}}));
    EXPECT_TRUE(view->collectionViewCanDragItemsAt(cv, {}, nullptr));
    EXPECT_FALSE(view->collectionViewPasteboardWriterForItemAt(cv, {0, 0}));
    NSIndexPath proposed{0, 1};
    auto operation = mac::NSCollectionViewDropOperation::before;
    EXPECT_EQ(view->collectionViewValidateDrop(cv, mac::NSDraggingInfo::make(), proposed, operation), mac::NSDragOperationNone);
    EXPECT_FALSE(view->collectionViewAcceptDrop(cv, mac::NSDraggingInfo::make(), proposed, operation));
    // Without a flow layout the layout answers are zero.
    auto& plain = *cv.collectionViewLayout();
    EXPECT_EQ(view->collectionViewLayoutSizeForItemAt(cv, plain, {0, 0}), (mac::CGSize{}));
    EXPECT_EQ(view->collectionViewLayoutInsetForSectionAt(cv, plain, 0), mac::NSEdgeInsetsZero);
    EXPECT_EQ(view->collectionViewLayoutMinimumLineSpacingForSectionAt(cv, plain, 0), 0);
    // With one, its properties.
    auto flow = mac::NSCollectionViewFlowLayout::make();
    flow->setItemSize({7, 8});
    flow->setMinimumInteritemSpacing(3);
    EXPECT_EQ(view->collectionViewLayoutSizeForItemAt(cv, *flow, {0, 0}), (mac::CGSize{7, 8}));
    EXPECT_EQ(view->collectionViewLayoutMinimumInteritemSpacingForSectionAt(cv, *flow, 0), 3);
}

TEST_F(KZCollectionViewTest, DropEntryPointsReachTheClosuresWithTheirInOutValues) {
    auto view = grid(mac::NSCollectionViewScrollDirection::vertical);
    view->setValidateDropHandler([](const auto&, const auto&, NSIndexPath& proposed, mac::NSCollectionViewDropOperation& operation) {
        proposed.item = 9;
        operation = mac::NSCollectionViewDropOperation::on;
        return mac::NSDragOperationMove;
    });
    NSIndexPath proposed{0, 1};
    auto operation = mac::NSCollectionViewDropOperation::before;
    EXPECT_EQ(view->collectionView()->validateDrop(mac::NSDraggingInfo::make(), proposed, operation), mac::NSDragOperationMove);
    EXPECT_EQ(proposed.item, 9);
    EXPECT_EQ(operation, mac::NSCollectionViewDropOperation::on);
    view->registerForDraggedTypes({"public.file-url"});
    EXPECT_EQ(view->collectionView()->registeredDraggedTypes(), (std::vector<std::string>{"public.file-url"}));
    EXPECT_TRUE(view->registeredDraggedTypes().empty());
}

TEST_F(KZCollectionViewTest, OnlyVisibleItemsAreMadeAndTheyAreReusedWhenScrolling) {
    auto view = grid(mac::NSCollectionViewScrollDirection::vertical);
    EXPECT_EQ(made, 12);
    view->clipView()->scrollToPoint({0, 1200});
    commit();
    EXPECT_EQ(made, 12);
    EXPECT_EQ(view->collectionView()->indexPathsForVisibleItems().begin()->item, 80);
    EXPECT_EQ(scrolls, 1);
}

TEST_F(KZCollectionViewTest, TheWheelTurnsSidewaysForAHorizontalGridWithoutAClamp) {
    auto view = grid(mac::NSCollectionViewScrollDirection::horizontal);
    struct Case {
        const char* name;
        double dx, dy;
        bool precise;
        double expectedX;  // after the step, from the previous origin
    };
    const std::vector<Case> cases = {
        {"a plain wheel: 20 points per line", 0, -1, false, 20},
        {"precise deltas as they are", 0, -3, true, 3},
        {"the larger horizontal delta", -2, 1, true, 2},
        {"equal magnitudes take the vertical one", 2, -2, true, 2},
        {"no clamp at the start", 0, 50, false, -1000},
    };
    // Each step is a live scroll of the scroll view.
    int liveScrolls = 0;
    auto observer = mac::NSNotificationCenter::defaultCenter()->addObserverForName(
        mac::NSScrollViewDidLiveScrollNotification, view->scrollView(), nullptr, [&](const auto&) { ++liveScrolls; });
    double x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int before = scrolls, liveBefore = liveScrolls;
        wheel(*view, c.dx, c.dy, c.precise);
        EXPECT_DOUBLE_EQ(view->clipView()->bounds().origin.x, x + c.expectedX);
        EXPECT_EQ(scrolls, before + 1) << "one scroll closure call per bounds change";
        EXPECT_EQ(liveScrolls, liveBefore + 1);
        x += c.expectedX;
    }
    mac::NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
    EXPECT_LT(view->clipView()->bounds().origin.x, 0);
}

TEST_F(KZCollectionViewTest, AVerticalGridScrollsAsAPlainScrollView) {
    auto view = grid(mac::NSCollectionViewScrollDirection::vertical);
    wheel(*view, 0, -2, false);
    EXPECT_EQ(view->clipView()->bounds().origin, (mac::CGPoint{0, 20}));
    wheel(*view, 0, 100, false);
    EXPECT_EQ(view->clipView()->bounds().origin, (mac::CGPoint{0, 0})) << "the scroll view clamps";
    EXPECT_EQ(scrolls, 2);
}

}  // namespace kz
