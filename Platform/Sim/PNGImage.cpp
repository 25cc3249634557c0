#include "Sim/PNGImage.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace mac::sim {

namespace {
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// What libpng may keep of ancillary chunks (texts, profiles): a compressed text never unpacks into
// more, and a file of endless small chunks is not kept chunk by chunk.
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 22;
constexpr png_uint_32 kMaxKeptChunks = 256;

std::uint32_t bigEndian(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]; }

// The bytes of an image in order, from a file or from memory, never more than there were when it was
// opened.
class Input {
public:
    // Only a regular file of at most kMaxBytes: opened without waiting, so a pipe is refused before
    // anything blocks on it.
    static std::unique_ptr<Input> file(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return nullptr;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > PNGImage::kMaxBytes) {
            ::close(fd);
            return nullptr;
        }
        FILE* stream = fdopen(fd, "rb");
        if (!stream) {
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<Input>(new Input(stream, nullptr, static_cast<std::size_t>(st.st_size)));
    }
    static std::unique_ptr<Input> memory(const std::vector<std::uint8_t>& bytes) {
        return std::unique_ptr<Input>(new Input(nullptr, bytes.data(), bytes.size()));
    }
    ~Input() {
        if (file_) std::fclose(file_);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    bool read(void* out, std::size_t n) {
        if (n > left_) return false;
        if (file_) {
            if (std::fread(out, 1, n, file_) != n) return false;
        } else {
            std::memcpy(out, data_, n);
            data_ += n;
        }
        left_ -= n;
        return true;
    }
    bool skip(std::size_t n) {
        if (n > left_) return false;
        if (!file_) {
            data_ += n;
        } else if (n > sizeof scratch_) {
            if (std::fseek(file_, static_cast<long>(n), SEEK_CUR) != 0) return false;
        } else if (std::fread(scratch_, 1, n, file_) != n) {
            return false;  // short chunks are read through: seeking would drop the stream's buffer
        }
        left_ -= n;
        return true;
    }

private:
    Input(FILE* file, const std::uint8_t* data, std::size_t size) : file_(file), data_(data), left_(size) {}
    FILE* file_;
    const std::uint8_t* data_;
    std::size_t left_;
    std::uint8_t scratch_[4096];
};

struct Header {
    int width, height;
    bool interlaced;
};

bool validDepth(int colour, int depth) {
    switch (colour) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

bool isChunkType(const std::uint8_t* type) {
    for (int i = 0; i < 4; ++i)
        if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) return false;
    return true;
}

// The signature, a sound header within the bounds, and chunks that follow each other whole up to
// the end chunk; nothing is inflated.
std::optional<Header> readHeader(Input& in) {
    std::uint8_t signature[8];
    if (!in.read(signature, 8) || std::memcmp(signature, kSignature, 8) != 0) return std::nullopt;
    std::uint8_t chunk[8 + 13 + 4];
    if (!in.read(chunk, sizeof chunk) || bigEndian(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return std::nullopt;
    const std::uint8_t* ihdr = chunk + 8;
    if (crc32(0, chunk + 4, 4 + 13) != bigEndian(ihdr + 13)) return std::nullopt;
    std::uint32_t width = bigEndian(ihdr), height = bigEndian(ihdr + 4);
    int depth = ihdr[8], colour = ihdr[9];
    bool interlaced = ihdr[12] == 1;
    if (!validDepth(colour, depth) || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] > 1) return std::nullopt;
    if (width == 0 || height == 0 || width > static_cast<std::uint32_t>(PNGImage::kMaxSide) || height > static_cast<std::uint32_t>(PNGImage::kMaxSide))
        return std::nullopt;
    long long pixels = static_cast<long long>(width) * height;
    if (pixels > (interlaced ? PNGImage::kMaxInterlacedPixels : PNGImage::kMaxPixels)) return std::nullopt;
    bool data = false, palette = false;
    for (;;) {
        std::uint8_t head[8];
        if (!in.read(head, 8)) return std::nullopt;
        std::uint32_t length = bigEndian(head);
        if (length > 0x7fffffffu || !isChunkType(head + 4)) return std::nullopt;
        if (std::memcmp(head + 4, "IEND", 4) == 0) {
            if (length != 0 || !in.skip(4) || !data || (colour == 3 && !palette)) return std::nullopt;
            return Header{static_cast<int>(width), static_cast<int>(height), interlaced};
        }
        data = data || std::memcmp(head + 4, "IDAT", 4) == 0;
        palette = palette || std::memcmp(head + 4, "PLTE", 4) == 0;
        if (!in.skip(std::size_t(length) + 4)) return std::nullopt;
    }
}

// One decoding into an area average: the rows of `part` (x0, y0, pw × ph source pixels) fold into
// dw × dh output pixels as they arrive. Everything it needs is made before libpng starts, because a
// libpng error leaves through longjmp.
struct Folding {
    int x0, y0, pw, ph, dw, dh;
    std::vector<std::uint8_t> pixels;      // one row, or the whole image when interlaced
    std::vector<png_bytep> rowPointers;    // interlaced only
    std::vector<int> column;               // the output column of each column of the part
    std::vector<std::uint32_t> perColumn;  // part columns per output column
    std::vector<std::uint64_t> sums;       // premultiplied red, green and blue (× 255) and alpha
    std::shared_ptr<Bitmap> out;
    int bin = -1, rowsInBin = 0;

    void take(int y, const png_byte* row) {
        int outRow = static_cast<int>(static_cast<long long>(y - y0) * dh / ph);
        if (outRow != bin && rowsInBin > 0) flush();
        bin = outRow;
        const png_byte* p = row + static_cast<std::size_t>(x0) * 4;
        for (int c = 0; c < pw; ++c, p += 4) {
            std::uint64_t* s = &sums[static_cast<std::size_t>(column[c]) * 4];
            std::uint32_t a = p[3];
            s[0] += p[0] * a;
            s[1] += p[1] * a;
            s[2] += p[2] * a;
            s[3] += a;
        }
        ++rowsInBin;
    }
    void flush() {
        std::uint32_t* target = out->row(bin);
        for (int ox = 0; ox < dw; ++ox) {
            std::uint64_t* s = &sums[static_cast<std::size_t>(ox) * 4];
            std::uint64_t n = std::uint64_t(perColumn[ox]) * rowsInBin, n255 = n * 255;
            auto channel = [&](std::uint64_t sum, std::uint64_t count) { return static_cast<std::uint32_t>((sum + count / 2) / count); };
            target[ox] = (channel(s[3], n) << 24) | (channel(s[0], n255) << 16) | (channel(s[1], n255) << 8) | channel(s[2], n255);
            s[0] = s[1] = s[2] = s[3] = 0;
        }
        rowsInBin = 0;
    }
};

void stop(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet(png_structp, png_const_charp) {}
void readInput(png_structp png, png_bytep out, png_size_t n) {
    if (!static_cast<Input*>(png_get_io_ptr(png))->read(out, n)) png_error(png, "cut short");
}

bool readRows(png_structp png, png_infop info, Input* in, const Header& declared, Folding* f) {
    png_set_read_fn(png, in, readInput);
    png_set_user_limits(png, PNGImage::kMaxSide, PNGImage::kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxKeptChunks);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (width != static_cast<png_uint_32>(declared.width) || height != static_cast<png_uint_32>(declared.height) ||
        (interlace != PNG_INTERLACE_NONE) != declared.interlaced)
        return false;
    // Every kind of PNG arrives as 8-bit red, green, blue and alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    if (declared.interlaced) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(declared.width) * 4) return false;
    if (declared.interlaced) {
        png_read_image(png, f->rowPointers.data());
        for (int y = f->y0; y < f->y0 + f->ph; ++y) f->take(y, f->rowPointers[y]);
    } else {
        for (int y = 0; y < f->y0 + f->ph; ++y) {
            png_read_row(png, f->pixels.data(), nullptr);
            if (y >= f->y0) f->take(y, f->pixels.data());
        }
    }
    if (f->rowsInBin > 0) f->flush();
    return true;
}

// Decodes the rows up to the end of the part into `f`. A libpng error jumps back here, over frames
// that hold nothing with a destructor.
bool decodeRows(png_structp png, png_infop info, Input* in, const Header& declared, Folding* f) {
    if (setjmp(png_jmpbuf(png))) return false;
    return readRows(png, info, in, declared, f);
}
}  // namespace

std::shared_ptr<const PNGImage> PNGImage::open(const std::string& hostPath) {
    auto in = Input::file(hostPath);
    if (!in) return nullptr;
    auto header = readHeader(*in);
    if (!header) return nullptr;
    return std::shared_ptr<const PNGImage>(new PNGImage(header->width, header->height, header->interlaced, hostPath, nullptr));
}

std::shared_ptr<const PNGImage> PNGImage::make(std::vector<std::uint8_t> bytes) {
    auto held = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    auto in = Input::memory(*held);
    auto header = readHeader(*in);
    if (!header) return nullptr;
    return std::shared_ptr<const PNGImage>(new PNGImage(header->width, header->height, header->interlaced, {}, std::move(held)));
}

BitmapRef PNGImage::draw(const CGRect& part, int w, int h) const {
    // Whole source pixels cover the part; they are decoded at most at their own number.
    int x0 = static_cast<int>(std::floor(part.minX())), y0 = static_cast<int>(std::floor(part.minY()));
    int x1 = std::min(width(), static_cast<int>(std::ceil(part.maxX()))), y1 = std::min(height(), static_cast<int>(std::ceil(part.maxY())));
    Folding f{x0, y0, x1 - x0, y1 - y0, 0, 0, {}, {}, {}, {}, {}, nullptr};
    f.dw = std::min(w, f.pw);
    f.dh = std::min(h, f.ph);
    try {
        std::size_t rowBytes = static_cast<std::size_t>(width()) * 4;
        f.pixels.resize(interlaced_ ? rowBytes * height() : rowBytes);
        if (interlaced_)
            for (int y = 0; y < height(); ++y) f.rowPointers.push_back(f.pixels.data() + rowBytes * y);
        f.column.resize(f.pw);
        f.perColumn.assign(f.dw, 0);
        for (int c = 0; c < f.pw; ++c) {
            f.column[c] = static_cast<int>(static_cast<long long>(c) * f.dw / f.pw);
            ++f.perColumn[f.column[c]];
        }
        f.sums.assign(static_cast<std::size_t>(f.dw) * 4, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    f.out = Bitmap::make(f.dw, f.dh);
    if (f.out->isEmpty()) return nullptr;
    auto in = bytes_ ? Input::memory(*bytes_) : Input::file(path_);
    if (!in) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stop, quiet);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    bool decoded = info && decodeRows(png, info, in.get(), Header{width(), height(), interlaced_}, &f);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!decoded) return nullptr;
    BitmapRef folded = f.out;
    bool exact = x0 == part.minX() && y0 == part.minY() && x1 == part.maxX() && y1 == part.maxY() && f.dw == w && f.dh == h;
    if (exact) return folded;
    // What is left (a part between pixels, or a size beyond the pixels) is resampled from the fold.
    double sx = f.dw / static_cast<double>(f.pw), sy = f.dh / static_cast<double>(f.ph);
    return Resample(folded, CGRect::make((part.minX() - x0) * sx, (part.minY() - y0) * sy, part.size.width * sx, part.size.height * sy), w, h);
}

}  // namespace mac::sim
