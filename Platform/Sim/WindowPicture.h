#pragma once

#include <cstdint>
#include <string>

#include "Sim/Picture.h"

namespace mac::sim {

// What a window shows until its process renders it: nothing, a solid colour, a PNG file or a
// picture made from its title (a coloured page with a title bar, the same for the same title).
struct PictureSource {
    enum class Kind { none, solid, file, title };
    Kind kind = Kind::title;
    std::uint32_t color = 0xffffffffu;  // 0xRRGGBBAA, for solid pictures
    std::string file;                   // host path, for file pictures
};

// What a source shows in a window of width × height pixels at `scale` pixels per point (a title bar
// and its text keep their size in points): the description, drawn only when a part of it is asked
// for, at the size asked for. A file keeps its own size and is read as PNGImage reads files. Empty
// for "none", an unreadable file or an empty size.
PictureRef MakePicture(const PictureSource& source, const std::string& title, int width, int height, double scale = 1);

}  // namespace mac::sim
