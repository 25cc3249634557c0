#include "Sim/WindowPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "Sim/PNGImage.h"

namespace mac::sim {

namespace {
constexpr double kTitleBarHeight = 28;
// More of a title than any title bar shows is not laid out.
constexpr std::size_t kTitleBytesShown = 256;

// The title up to kTitleBytesShown bytes, cut between characters.
std::string shownPart(const std::string& title) {
    if (title.size() <= kTitleBytesShown) return title;
    std::size_t end = kTitleBytesShown;
    while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xc0) == 0x80) --end;
    return title.substr(0, end);
}

std::uint32_t premultiplied(std::uint32_t rgba) {
    std::uint32_t a = rgba & 0xff;
    auto channel = [&](int shift) { return (((rgba >> shift) & 0xff) * a + 127) / 255; };
    return (a << 24) | (channel(24) << 16) | (channel(16) << 8) | channel(8);
}

// One colour everywhere: any part is the colour at the size asked for.
class SolidPicture final : public Picture {
public:
    SolidPicture(std::uint32_t rgba, int w, int h) : Picture(w, h), rgba_(rgba) {}

protected:
    BitmapRef draw(const CGRect&, int w, int h) const override {
        // Windows of one colour share their pixels at each size drawn while any holds them.
        static std::mutex mutex;
        static std::map<std::tuple<std::uint32_t, int, int>, std::weak_ptr<const Bitmap>> made;
        std::lock_guard lock(mutex);
        auto key = std::make_tuple(rgba_, w, h);
        if (auto shared = made[key].lock()) return shared;
        std::erase_if(made, [](const auto& entry) { return entry.second.expired(); });
        auto bitmap = Bitmap::make(w, h);
        if (bitmap->isEmpty()) return nullptr;
        std::uint32_t word = premultiplied(rgba_);
        for (int y = 0; y < bitmap->height; ++y) std::fill_n(bitmap->row(y), bitmap->width, word);
        BitmapRef ref = bitmap;
        made[key] = ref;
        return ref;
    }

private:
    std::uint32_t rgba_;
};

// A page whose colour comes from the title, with a darker title bar carrying the title.
class TitlePage final : public Picture {
public:
    TitlePage(const std::string& title, int w, int h, double scale) : Picture(w, h), title_(shownPart(title)), scale_(scale) {
        std::uint32_t hash = 2166136261u;
        for (unsigned char c : title) hash = (hash ^ c) * 16777619u;
        hash_ = hash;
    }

protected:
    BitmapRef draw(const CGRect& part, int w, int h) const override {
        auto bitmap = Bitmap::make(w, h);
        if (bitmap->isEmpty()) return nullptr;
        std::uint32_t hash = hash_;
        double r = 0.55 + 0.4 * ((hash & 0xff) / 255.0), g = 0.55 + 0.4 * (((hash >> 8) & 0xff) / 255.0),
               b = 0.55 + 0.4 * (((hash >> 16) & 0xff) / 255.0);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(bitmap->bytes.data(), CAIRO_FORMAT_ARGB32, w, h, bitmap->bytesPerRow);
        cairo_t* cr = cairo_create(surface);
        // The whole page is drawn in its own pixels; the part lands on the bitmap.
        cairo_scale(cr, w / part.size.width, h / part.size.height);
        cairo_translate(cr, -part.origin.x, -part.origin.y);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_paint(cr);
        double pageWidth = width(), bar = std::min<double>(kTitleBarHeight * scale_, height());
        cairo_set_source_rgb(cr, r * 0.6, g * 0.6, b * 0.6);
        cairo_rectangle(cr, 0, 0, pageWidth, bar);
        cairo_fill(cr);
        if (!title_.empty() && bar >= 12 * scale_) {
            cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, 13 * scale_);
            cairo_text_extents_t extents;
            cairo_text_extents(cr, title_.c_str(), &extents);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_move_to(cr, std::max(8 * scale_, (pageWidth - extents.width) / 2), bar / 2 + extents.height / 2);
            cairo_show_text(cr, title_.c_str());
        }
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        return bitmap;
    }

private:
    std::string title_;
    std::uint32_t hash_;
    double scale_;
};
}  // namespace

PictureRef MakePicture(const PictureSource& source, const std::string& title, int width, int height, double scale) {
    if (source.kind == PictureSource::Kind::none) return nullptr;
    if (source.kind == PictureSource::Kind::file) return PNGImage::open(source.file);
    if (width <= 0 || height <= 0) return nullptr;
    if (source.kind == PictureSource::Kind::solid) return std::make_shared<SolidPicture>(source.color, width, height);
    return std::make_shared<TitlePage>(title, width, height, std::isfinite(scale) && scale > 0 ? scale : 1);
}

}  // namespace mac::sim
