/*
 * Lays text out with pango and keeps the results in a least-recently-used cache of 1024 entries,
 * keyed by every field of TextLayoutKey. get() looks a key up under one mutex and either moves a
 * hit to the front or builds a TextLayout, which configures a PangoLayout on the single shared
 * context and measures its logical extents once. draw() later renders that same PangoLayout onto a
 * cairo context, flipping it when user space points up. A layout dropped from the cache lives on
 * while a caller still holds its shared_ptr.
 */
#include "AppKit/TextLayout.h"

#include <pango/pangocairo.h>

#include <climits>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>

namespace mac {

namespace {
// When a 1025th distinct key arrives, the entry least recently returned by get() is dropped.
constexpr std::size_t kCacheSize = 1024;

struct KeyHash {
    std::size_t operator()(const TextLayoutKey& k) const {
        std::size_t h = std::hash<std::string>()(k.text);
        auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(std::hash<const void*>()(k.font.get()));
        mix(std::hash<CGFloat>()(k.width));
        // The two enums and the flag fold into one value before mixing: byTruncatingTail (4),
        // center (2) and a single line give 4*31 + 2*7 + 1 = 139. A collision only costs a key
        // comparison, since the map also checks equality.
        mix(static_cast<std::size_t>(k.lineBreak) * 31 + static_cast<std::size_t>(k.alignment) * 7 + k.singleLine);
        mix(static_cast<std::size_t>(k.maximumLines));
        return h;
    }
};

// std::list iterators stay valid across splice, so a hit moves its node without touching the
// index.
struct LayoutCache {
    std::mutex mutex;
    std::list<std::pair<TextLayoutKey, std::shared_ptr<TextLayout>>> order;  // most recent first
    std::unordered_map<TextLayoutKey, decltype(order)::iterator, KeyHash> index;
};

LayoutCache& layoutCache() {
    static LayoutCache* c = new LayoutCache();
    return *c;
}

PangoAlignment pangoAlignment(NSTextAlignment alignment) {
    switch (alignment) {
        case NSTextAlignment::right: return PANGO_ALIGN_RIGHT;
        case NSTextAlignment::center: return PANGO_ALIGN_CENTER;
        default: return PANGO_ALIGN_LEFT;
    }
}
}  // namespace

PangoContext* TextLayout::pangoContext() {
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_new();
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
        PangoContext* made = pango_font_map_create_context(map);
        g_object_unref(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(made, options);
        cairo_font_options_destroy(options);
        return made;
    }();
    return context;
}

std::shared_ptr<TextLayout> TextLayout::get(const TextLayoutKey& key) {
    LayoutCache& c = layoutCache();
    std::lock_guard lock(c.mutex);
    auto it = c.index.find(key);
    if (it != c.index.end()) {
        c.order.splice(c.order.begin(), c.order, it->second);
        return it->second->second;
    }
    // The constructor is private, so make_shared cannot reach it; the layout is built while the
    // lock is held, so other threads' calls to get() wait for it.
    std::shared_ptr<TextLayout> made(new TextLayout(key));
    c.order.emplace_front(key, made);
    c.index.emplace(key, c.order.begin());
    if (c.order.size() > kCacheSize) {
        // The index entry goes first: its key is read from the back node, which pop_back then
        // destroys.
        c.index.erase(c.order.back().first);
        c.order.pop_back();
    }
    return made;
}

TextLayout::TextLayout(const TextLayoutKey& key) {
    layout_ = pango_layout_new(pangoContext());
    // A null font falls back to the system font at the system size.
    NSFontRef font = key.font ? key.font : NSFont::systemFontOfSize(NSFont::systemFontSize());
    pango_layout_set_font_description(layout_, font->pangoDescription());
    pango_layout_set_text(layout_, key.text.c_str(), static_cast<int>(key.text.size()));
    pango_layout_set_alignment(layout_, pangoAlignment(key.alignment));
    pango_layout_set_single_paragraph_mode(layout_, key.singleLine);
    // Pango counts in ints of 1/1024 point: a wider limit (up to the greatest finite width a caller
    // may pass for "no limit") cannot be held and could not be reached by a text anyway.
    static constexpr CGFloat kWidestLimit = CGFloat(INT_MAX / PANGO_SCALE);
    // NaN fails both comparisons and infinity fails the second, so they leave pango's width unset
    // just as a negative width does: no wrapping, ellipsizing or line cap. A width of 100 points
    // becomes 102400 pango units.
    if (key.width >= 0 && key.width <= kWidestLimit) {
        pango_layout_set_width(layout_, static_cast<int>(key.width * PANGO_SCALE));
        switch (key.lineBreak) {
            case NSLineBreakMode::byWordWrapping: pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR); break;
            case NSLineBreakMode::byCharWrapping: pango_layout_set_wrap(layout_, PANGO_WRAP_CHAR); break;
            // Clipping undoes the width set above, so the line keeps its full length and size()
            // reports it unclipped.
            case NSLineBreakMode::byClipping: pango_layout_set_width(layout_, -1); break;
            case NSLineBreakMode::byTruncatingHead: pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_START); break;
            case NSLineBreakMode::byTruncatingTail: pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END); break;
            case NSLineBreakMode::byTruncatingMiddle: pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_MIDDLE); break;
        }
        // Pango stops after a number of lines only while it ellipsizes.
        if (key.maximumLines > 0 && !key.singleLine) {
            // A negative height asks pango for at most that many lines, so 3 lines sets -3.
            pango_layout_set_height(layout_, -key.maximumLines);
            if (pango_layout_get_ellipsize(layout_) == PANGO_ELLIPSIZE_NONE) pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
        }
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    size_ = {CGFloat(logical.width) / PANGO_SCALE, CGFloat(logical.height) / PANGO_SCALE};
}

TextLayout::~TextLayout() { g_object_unref(layout_); }

void TextLayout::draw(CGContext& ctx, CGPoint origin, const CGColor& color) const {
    if (!CGPointIsFinite(origin) || color.isClear()) return;
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    // Origin (10, 20) with height 14 moves to (10, 34), the text's top, before the flip, so
    // pango's downward lines land inside the rectangle upright.
    if (ctx.userSpaceIsYUp()) {
        cairo_translate(cr, origin.x, origin.y + size_.height);
        cairo_scale(cr, 1, -1);
    } else {
        cairo_translate(cr, origin.x, origin.y);
    }
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha() * ctx.alpha());
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout_);
    // Undoes the translation, flip and source, leaving the context as the caller set it.
    cairo_restore(cr);
}

}  // namespace mac
