#include "Testing/PNGWriter.h"

#include <zlib.h>

#include <fstream>

namespace mac::test {

namespace {
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

int channels(int colourType) {
    switch (colourType) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

// One scanline (its filter byte first) of the pixels at x = x0, x0 + dx, ... of row y.
std::vector<std::uint8_t> scanline(const PNGSpec& spec, int y, int x0, int dx) {
    std::vector<std::uint8_t> line{0};
    int n = channels(spec.colourType);
    unsigned bits = 0, filled = 0;
    for (int x = x0; x < spec.width; x += dx) {
        auto samples = spec.pixel(x, y);
        for (int c = 0; c < n; ++c) {
            if (spec.bitDepth == 16) {
                line.push_back(static_cast<std::uint8_t>(samples[c] >> 8));
                line.push_back(static_cast<std::uint8_t>(samples[c]));
            } else if (spec.bitDepth == 8) {
                line.push_back(static_cast<std::uint8_t>(samples[c]));
            } else {
                bits = (bits << spec.bitDepth) | (samples[c] & ((1u << spec.bitDepth) - 1));
                filled += spec.bitDepth;
                if (filled == 8) {
                    line.push_back(static_cast<std::uint8_t>(bits));
                    bits = filled = 0;
                }
            }
        }
    }
    if (filled > 0) line.push_back(static_cast<std::uint8_t>(bits << (8 - filled)));
    return line;
}
}  // namespace

std::vector<std::uint8_t> MakePNG(const PNGSpec& spec) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(spec.width));
    put32(header, static_cast<std::uint32_t>(spec.height));
    header.insert(header.end(), {static_cast<std::uint8_t>(spec.bitDepth), static_cast<std::uint8_t>(spec.colourType), 0, 0,
                                 static_cast<std::uint8_t>(spec.interlaced ? 1 : 0)});
    chunk(out, "IHDR", header);
    if (!spec.palette.empty()) chunk(out, "PLTE", spec.palette);
    if (!spec.transparency.empty()) chunk(out, "tRNS", spec.transparency);

    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    std::vector<std::uint8_t> data, buffer(1 << 16);
    auto feed = [&](std::vector<std::uint8_t> line, int flush) {
        z.next_in = line.data();
        z.avail_in = static_cast<uInt>(line.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            data.insert(data.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    };
    // Adam7's passes: start and step of rows and columns.
    struct Pass {
        int y0, dy, x0, dx;
    };
    std::vector<Pass> passes = spec.interlaced ? std::vector<Pass>{{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4}, {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}}
                                               : std::vector<Pass>{{0, 1, 0, 1}};
    std::vector<std::uint8_t> alike;
    for (const auto& pass : passes) {
        if (pass.x0 >= spec.width) continue;
        for (int y = pass.y0; y < spec.height; y += pass.dy) {
            bool same = spec.rowsAlike && !spec.interlaced;
            if (same && alike.empty()) alike = scanline(spec, 0, pass.x0, pass.dx);
            feed(same ? alike : scanline(spec, y, pass.x0, pass.dx), Z_NO_FLUSH);
        }
    }
    feed({}, Z_FINISH);
    deflateEnd(&z);
    chunk(out, "IDAT", data);
    chunk(out, "IEND", {});
    return out;
}

bool WritePNG(const PNGSpec& spec, const std::string& hostPath) {
    auto bytes = MakePNG(spec);
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace mac::test
