// The switcher panel's frame cost: a window of cells (picture, icon, title, continuous corners and a
// border each) laid out, drawn and composited, as the first frame after the hot key and as a later
// frame where two cells restyle; and the screen composed from the window server's pictures.
#include <benchmark/benchmark.h>

#include "AppKit/NSApplication.h"
#include "AppKit/NSFont.h"
#include "AppKit/NSImageView.h"
#include "AppKit/NSWindow.h"
#include "KZCollectionView.h"
#include "KZFlipView.h"
#include "KZKit/KZColor.h"
#include "KZKit/NSView+KZHelpers.h"
#include "KZKit/NSView+KZSmoothCorner.h"
#include "KZKit/NSWindow+KZ.h"
#include "KZTextField.h"
#include "Sim/Compositor.h"
#include "Sim/Machine.h"

namespace {
using namespace mac;

constexpr CGFloat kSide = 125;  // cells of the panel at half scale, so that 50 fit one screen
constexpr CGFloat kGap = 10;

// One cell as the switcher builds it: a flipped root with continuous corners and a border, an icon,
// a title and the window's picture.
class Cell : public NSCollectionViewItem {
    MAC_OBJECT(Cell)
public:
    static std::shared_ptr<Cell> make() { return alloc<Cell>(); }
    void loadView() override {
        auto root = kz::KZFlipView::make(CGRect::make(0, 0, kSide, kSide));
        kz::setSmoothCorner(root, 10);
        kz::setBgColor(root, kz::BlackColorAlpha(0.1));
        icon = NSImageView::make(CGRect::make(5, 5, 30, 30));
        title = kz::KZTextField::make(CGRect::make(40, 5, kSide - 45, 30));
        title->setBezeled(false);
        shot = NSImageView::make(CGRect::make(5, 40, kSide - 10, kSide - 45));
        shot->setImageScaling(NSImageScaling::proportionallyUpOrDown);
        kz::addSubviews(root, {icon, title, shot});
        setView(root);
    }
    void show(const NSImageRef& picture, const NSImageRef& appIcon, const std::string& text, bool selected) {
        view();
        icon->setImage(appIcon);
        title->setStringValue(text);
        shot->setImage(picture);
        kz::setSmoothCornerBorder(view(), selected ? kz::RGBA(107, 181, 176, 1) : kz::ClearColor(), 3);
    }
    std::shared_ptr<NSImageView> icon, shot;
    std::shared_ptr<kz::KZTextField> title;

private:
    Cell() = default;
};
MAC_OBJECT_IMPL(Cell, NSCollectionViewItem)

struct Panel {
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<kz::KZCollectionView> grid;
    int selected = 0;
};

// The pictures the cells show, captured from the window server once (capture is not part of a frame).
std::vector<NSImageRef> pictures;
NSImageRef icon;

// The machine: this process active, and `count` windows of other applications with pictures.
void bootMachine(int count) {
    auto& machine = sim::Machine::shared();
    machine.reset();
    sim::Process tool;
    tool.bundleIdentifier = "cn.mirelon.ZorvoTool";
    tool.isCurrent = true;
    machine.setFrontmostProcess(machine.addProcess(tool));
    sim::Process other;
    other.bundleIdentifier = "com.example.Editor";
    auto pid = machine.addProcess(other);
    for (int i = 0; i < count; ++i) {
        sim::Window w;
        w.ownerPid = pid;
        w.title = "Document " + std::to_string(i);
        w.frame = CGRect::make(40 + (i % 10) * 20, 60 + (i % 10) * 15, 1200, 800);
        machine.windowServer().addWindow(w);
    }
    NSApplication::shared();
    NSFont::warmUp();
    pictures.clear();
    for (const auto& w : machine.windowServer().windows())
        if (auto picture = machine.windowServer().picture(w->number)) pictures.push_back(NSImage::makeWithCGImage(CGImage::make(picture), {kSide, kSide * 2 / 3}));
    icon = pictures.front();
}

Panel makePanel(int count) {
    Panel p;
    int columns = 12, rows = (count + columns - 1) / columns;
    CGFloat width = (kSide + kGap) * columns - kGap + 20, height = std::min((kSide + kGap) * rows - kGap + 20, 917.0);
    p.window = kz::clearBackgroundWindow();
    p.window->setStyleMask(NSWindowStyleMaskBorderless);
    p.window->setLevel(NSFloatingWindowLevel);
    auto root = kz::KZFlipView::make(CGRect::make(0, 0, width, height));
    kz::setSmoothCorner(root, 24);
    auto layout = NSCollectionViewFlowLayout::make();
    layout->setSectionInset({10, 10, 10, 10});
    layout->setItemSize({kSide, kSide});
    p.grid = kz::KZCollectionView::make(layout);
    p.grid->setFrame(root->bounds());
    p.grid->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    root->addSubview(p.grid);
    p.grid->registerItem([] { return Cell::make(); }, "cell");
    p.grid->setNumberOfItemsHandler([count](const auto&, std::int64_t) { return count; });
    Panel* panel = &p;
    p.grid->setItemHandler([panel](const kz::CollectionViewRef& cv, const NSIndexPath& path) {
        auto cell = std::static_pointer_cast<Cell>(cv->makeItemWithIdentifier("cell", path));
        auto i = static_cast<std::size_t>(path.item);
        cell->show(pictures[i % pictures.size()], icon, "Document " + std::to_string(i), path.item == panel->selected);
        return cell;
    });
    p.window->setContentView(root);
    p.window->setContentSize({width, height});
    p.window->center();
    p.grid->reloadData();
    p.window->orderFrontRegardless();
    return p;
}

// The first frame: views made, laid out, drawn, and the window composited into its picture.
void BM_PanelFirstFrame(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    bootMachine(count);
    for (auto _ : state) {
        Panel p = makePanel(count);
        p.window->displayIfNeeded();
        benchmark::DoNotOptimize(p.window->picture());
        state.PauseTiming();
        p.window->close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PanelFirstFrame)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// A later frame: the selection moves, two cells restyle, the window composites again.
void BM_PanelSelectionFrame(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    bootMachine(count);
    Panel p = makePanel(count);
    p.window->displayIfNeeded();
    for (auto _ : state) {
        auto cv = p.grid->collectionView();
        auto old = std::static_pointer_cast<Cell>(cv->itemAtIndexPath({0, p.selected}));
        p.selected = (p.selected + 1) % 12;
        auto now = std::static_pointer_cast<Cell>(cv->itemAtIndexPath({0, p.selected}));
        kz::setSmoothCornerBorder(old->view(), kz::ClearColor(), 3);
        kz::setSmoothCornerBorder(now->view(), kz::RGBA(107, 181, 176, 1), 3);
        p.window->displayIfNeeded();
        benchmark::DoNotOptimize(p.window->picture());
    }
    p.window->close();
}
BENCHMARK(BM_PanelSelectionFrame)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// The screen as the window server shows it: every window's picture and the panel, back to front.
void BM_ScreenComposite(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    bootMachine(count);
    Panel p = makePanel(50);
    p.window->displayIfNeeded();
    for (auto _ : state) benchmark::DoNotOptimize(sim::Machine::shared().compositor().renderScreen(sim::Machine::shared(), 0));
    p.window->close();
}
BENCHMARK(BM_ScreenComposite)->Arg(50)->Unit(benchmark::kMillisecond);

// The first frame as the switcher shows it at once: the pictures come later, from a global queue.
void BM_PanelFirstFrameBeforePictures(benchmark::State& state) {
    bootMachine(50);
    auto saved = pictures;
    pictures = {nullptr};
    for (auto _ : state) {
        Panel p = makePanel(50);
        p.window->displayIfNeeded();
        state.PauseTiming();
        p.window->close();
        state.ResumeTiming();
    }
    pictures = saved;
}
BENCHMARK(BM_PanelFirstFrameBeforePictures)->Unit(benchmark::kMillisecond);

}  // namespace
