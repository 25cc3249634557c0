/*
 * Keeps one process-wide queue of box and raster pairs, oldest first. find returns the first pair
 * whose box is equal, and keep appends a pair and then trims the queue from the front.
 */
#include "QuartzCore/KeptRasters.h"

#include <deque>
#include <utility>

namespace mac {

namespace {
std::deque<std::pair<KeptRasters::Box, KeptRasters::Raster>>& kept() {
    static std::deque<std::pair<KeptRasters::Box, KeptRasters::Raster>> rasters;
    return rasters;
}

std::size_t bytes(const KeptRasters::Raster& raster) {
    // Counts four bytes per pixel, so a 20 by 10 image counts 800 bytes. A raster without an image
    // counts nothing.
    return raster.image ? static_cast<std::size_t>(raster.image->width()) * static_cast<std::size_t>(raster.image->height()) * 4 : 0;
}
}  // namespace

std::optional<KeptRasters::Raster> KeptRasters::find(const Box& box) {
    for (const auto& [keptBox, raster] : kept())
        if (keptBox == box) return raster;
    return std::nullopt;
}

void KeptRasters::keep(const Box& box, const Raster& raster) {
    auto& rasters = kept();
    rasters.emplace_back(box, raster);
    std::size_t total = 0;
    for (const auto& entry : rasters) total += bytes(entry.second);
    // Evicts from the front, but always keeps the raster just added, even when that raster alone
    // exceeds kKeptBytes.
    while (rasters.size() > 1 && (rasters.size() > kKept || total > kKeptBytes)) {
        total -= bytes(rasters.front().second);
        rasters.pop_front();
    }
}

void KeptRasters::forgetKept() { kept().clear(); }

}  // namespace mac
