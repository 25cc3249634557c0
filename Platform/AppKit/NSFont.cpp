#include "AppKit/NSFont.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "AppKit/TextLayout.h"

namespace mac {

MAC_OBJECT_IMPL(NSFont, NSObject)

namespace {
const char* const kSystemFamily = "DejaVu Sans";
const char* const kMonospacedFamily = "DejaVu Sans Mono";

PangoWeight pangoWeight(NSFontWeight w) {
    if (w < -0.7) return PANGO_WEIGHT_THIN;
    if (w < -0.5) return PANGO_WEIGHT_ULTRALIGHT;
    if (w < -0.2) return PANGO_WEIGHT_LIGHT;
    if (w < 0.1) return PANGO_WEIGHT_NORMAL;
    if (w < 0.27) return PANGO_WEIGHT_MEDIUM;
    if (w < 0.35) return PANGO_WEIGHT_SEMIBOLD;
    if (w < 0.5) return PANGO_WEIGHT_BOLD;
    if (w < 0.6) return PANGO_WEIGHT_ULTRABOLD;
    return PANGO_WEIGHT_HEAVY;
}

CGFloat validSize(CGFloat size) { return std::isfinite(size) && size > 0 ? std::min(size, 4096.0) : NSFont::systemFontSize(); }

std::set<std::string> installedFamilies() {
    std::set<std::string> names;
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_context_get_font_map(TextLayout::pangoContext()), &families, &count);
    for (int i = 0; i < count; ++i) names.insert(pango_font_family_get_name(families[i]));
    g_free(families);
    return names;
}

// The ink height of a glyph, for cap and x heights.
CGFloat inkHeight(const PangoFontDescription* description, const char* glyph) {
    PangoLayout* layout = pango_layout_new(TextLayout::pangoContext());
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, glyph, -1);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    g_object_unref(layout);
    return CGFloat(ink.height) / PANGO_SCALE;
}
}  // namespace

NSFont::NSFont(std::string family, CGFloat size, NSFontWeight weight) : family_(std::move(family)), size_(size), weight_(weight) {
    description_ = pango_font_description_new();
    pango_font_description_set_family(description_, family_.c_str());
    pango_font_description_set_weight(description_, pangoWeight(weight));
    pango_font_description_set_absolute_size(description_, size * PANGO_SCALE);
    PangoFontMetrics* metrics = pango_context_get_metrics(TextLayout::pangoContext(), description_, nullptr);
    ascender_ = CGFloat(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    descender_ = -CGFloat(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    capHeight_ = inkHeight(description_, "H");
    xHeight_ = inkHeight(description_, "x");
}

NSFont::~NSFont() { pango_font_description_free(description_); }

NSFontRef NSFont::shared(const std::string& family, CGFloat size, NSFontWeight weight) {
    static std::mutex mutex;
    static std::map<std::tuple<std::string, CGFloat, NSFontWeight>, NSFontRef> fonts;
    std::lock_guard lock(mutex);
    auto key = std::make_tuple(family, validSize(size), weight);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    NSFontRef font = alloc<NSFont>(family, std::get<1>(key), weight);
    fonts.emplace(key, font);
    return font;
}

NSFontRef NSFont::systemFontOfSize(CGFloat size, NSFontWeight weight) { return shared(kSystemFamily, size, weight); }

NSFontRef NSFont::monospacedSystemFontOfSize(CGFloat size, NSFontWeight weight) { return shared(kMonospacedFamily, size, weight); }

// DejaVu Sans has tabular digits already.
NSFontRef NSFont::monospacedDigitSystemFontOfSize(CGFloat size, NSFontWeight weight) { return systemFontOfSize(size, weight); }

NSFontRef NSFont::fontWithName(const std::string& familyName, CGFloat size) {
    static const std::set<std::string> families = installedFamilies();
    if (!families.count(familyName)) return nullptr;
    return shared(familyName, size, NSFontWeightRegular);
}

void NSFont::warmUp() {
    const char* sample = "The quick brown fox jumps over the lazy dog 0123456789 — 窗口切换";
    for (NSFontWeight weight : {NSFontWeightRegular, NSFontWeightBold}) {
        auto font = systemFontOfSize(systemFontSize(), weight);
        auto layout = TextLayout::get({sample, font});
        if (auto ctx = CGContext::makeBitmap(static_cast<int>(std::ceil(layout->size().width)) + 1, 20))
            layout->draw(*ctx, {0, 0}, CGColor::black());
    }
}

std::string NSFont::fontName() const {
    std::string name;
    for (char c : family_)
        if (c != ' ') name += c;
    PangoWeight w = pangoWeight(weight_);
    if (w >= PANGO_WEIGHT_BOLD) name += "-Bold";
    return name;
}

void NSFont::drawText(CGContext& ctx, const std::string& text, CGFloat fontSize, const CGRect& rect, const std::string& truncationMode,
                      bool wrapped, const CGColor& color) const {
    TextLayoutKey key{text, withSize(fontSize), rect.size.width};
    key.singleLine = !wrapped;
    if (wrapped) {
        key.lineBreak = NSLineBreakMode::byWordWrapping;
    } else if (truncationMode == kCATruncationStart) {
        key.lineBreak = NSLineBreakMode::byTruncatingHead;
    } else if (truncationMode == kCATruncationEnd) {
        key.lineBreak = NSLineBreakMode::byTruncatingTail;
    } else if (truncationMode == kCATruncationMiddle) {
        key.lineBreak = NSLineBreakMode::byTruncatingMiddle;
    } else {
        key.lineBreak = NSLineBreakMode::byClipping;
    }
    auto layout = TextLayout::get(key);
    CGFloat top = ctx.userSpaceIsYUp() ? rect.maxY() - layout->size().height : rect.minY();
    layout->draw(ctx, {rect.minX(), top}, color);
}

}  // namespace mac
