// What a picture costs at the size it is shown: a large PNG decoded small against whole, a window
// captured for a cell as its frame grows (the capture draws only the cell's pixels, so the figure
// stays flat), and a cell's title laid out after its cut against as it came. Each reports the bytes
// of the pixels it made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "AppKit/NSFont.h"
#include "AppKit/TextLayout.h"
#include "CoreGraphics/CGWindowImage.h"
#include "Foundation/UnicodeText.h"
#include "Sim/Machine.h"
#include "Sim/PNGImage.h"

namespace {
using namespace mac;

// A square opaque grey PNG of that side.
std::vector<std::uint8_t> greyPNG(int side) {
    auto bitmap = sim::Bitmap::make(side, side);
    for (int y = 0; y < side; ++y) std::fill_n(bitmap->row(y), side, sim::OpaquePixel(128, 128, 128));
    return bitmap->pngData(0, 0, side, side);
}

void BM_DecodePNG(benchmark::State& state) {
    auto image = sim::PNGImage::make(greyPNG(4096));
    int side = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto pixels = image->render(CGRect::make(0, 0, 4096, 4096), side, side);
        bytes = pixels ? pixels->bytes.size() : 0;
        benchmark::DoNotOptimize(pixels);
    }
    state.counters["pixelBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DecodePNG)->ArgName("drawnSide")->Arg(60)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_CaptureWindowForACell(benchmark::State& state) {
    auto& machine = sim::Machine::shared();
    machine.reset();
    machine.setScreens({sim::Screen{1, CGRect::make(0, 0, 2560, 1440), CGRect::make(0, 0, 2560, 1415), true, 2.0}});
    sim::Window window;
    window.title = "Document";
    double side = static_cast<double>(state.range(0));
    window.frame = CGRect::make(0, 0, side, side * 9 / 16);
    auto number = machine.windowServer().addWindow(window);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto capture = CGWindowListCreateImageFromArray(CGRectNull, {number}, 1);
        auto shown = capture ? capture->rendition(240, 135) : nullptr;
        bytes = shown && shown->bitmap() ? shown->bitmap()->bytes.size() : 0;
        benchmark::DoNotOptimize(shown);
    }
    state.counters["pixelBytes"] = static_cast<double>(bytes);
    machine.reset();
}
BENCHMARK(BM_CaptureWindowForACell)->ArgName("framePoints")->Arg(1280)->Arg(2560)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_ShrinkPixelsForACell(benchmark::State& state) {
    // What a process drew for a 640 × 400 window at twice its points, shown in a cell.
    auto drawn = sim::Bitmap::make(1280, 800);
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1280; ++x) drawn->row(y)[x] = sim::OpaquePixel(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90);
    for (auto _ : state) benchmark::DoNotOptimize(sim::Resample(drawn, CGRect::make(0, 0, 1280, 800), 240, 150));
}
BENCHMARK(BM_ShrinkPixelsForACell)->Unit(benchmark::kMillisecond);

void BM_CellTitleLayout(benchmark::State& state) {
    std::string title = "a";
    for (std::int64_t i = 0; i < state.range(0); ++i) title += "\u0301";
    bool cut = state.range(1) != 0;
    auto font = NSFont::systemFontOfSize(13);
    std::int64_t n = 0;
    for (auto _ : state) {
        // A new text each time: laid-out texts are kept by their text.
        std::string text = (cut ? PrefixOfGraphemeClusters(title, 512, 4) : title) + std::to_string(n++);
        benchmark::DoNotOptimize(TextLayout::get({text, font, 205, NSLineBreakMode::byTruncatingTail, NSTextAlignment::natural, true, 0}));
    }
}
BENCHMARK(BM_CellTitleLayout)->ArgNames({"accents", "cut"})->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
