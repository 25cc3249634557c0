// Image files from outside (icons in bundles, pictures named by scenarios): PNG headers and bodies as
// the platform reads them, from bytes and from a file, drawn small, in parts and whole.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "Sim/PNGImage.h"

namespace {
const std::string& imageScratchFile() {
    static const std::string path = [] {
        char name[] = "/tmp/zorvo-image-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    return path;
}
}  // namespace

ZORVO_FUZZ_TARGET(ImageFile) {
    using mac::CGRect;
    std::vector<std::uint8_t> bytes(data, data + size);
    {
        std::ofstream out(imageScratchFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto fromBytes = mac::sim::PNGImage::make(bytes);
    auto fromFile = mac::sim::PNGImage::open(imageScratchFile());
    // A file is read as its bytes are.
    if (static_cast<bool>(fromBytes) != static_cast<bool>(fromFile)) std::abort();
    if (!fromBytes) return 0;
    int w = fromBytes->width(), h = fromBytes->height();
    if (w <= 0 || h <= 0 || fromFile->width() != w || fromFile->height() != h) std::abort();
    if (static_cast<long long>(w) * h > mac::sim::PNGImage::kMaxPixels) std::abort();
    // Drawn as cells and icons draw it: every picture has the size asked for, or there is none.
    struct Draw {
        CGRect part;
        int width, height;
    };
    const Draw draws[] = {
        {CGRect::make(0, 0, w, h), std::min(w, 48), std::min(h, 48)},
        {CGRect::make(0, 0, w, h), 7, 3},
        {CGRect::make(w / 3.0, h / 3.0, w / 3.0 + 0.5, h / 3.0 + 0.5), 16, 16},
        {CGRect::make(-5, -5, 10, 10), 1, 1},
    };
    for (const auto& d : draws) {
        auto drawn = fromBytes->render(d.part, d.width, d.height);
        if (drawn && (drawn->width != d.width || drawn->height != d.height)) std::abort();
    }
    // Whole when small: the bytes and the file decode to the same pixels.
    if (static_cast<long long>(w) * h <= 4096) {
        auto a = fromBytes->bitmap(), b = fromFile->bitmap();
        if (static_cast<bool>(a) != static_cast<bool>(b) || (a && a->bytes != b->bytes)) std::abort();
    }
    return 0;
}
