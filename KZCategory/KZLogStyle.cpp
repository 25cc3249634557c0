#include "KZLogStyle.h"

#include <array>

namespace kz {

namespace {
// Keycaps for 0 to 10, indexed by the number.
constexpr std::array<const char*, 11> kKeycaps = {"0️⃣", "1️⃣", "2️⃣", "3️⃣", "4️⃣", "5️⃣", "6️⃣", "7️⃣", "8️⃣", "9️⃣", "🔟"};
constexpr const char* kOtherNumber = "🔢";
}  // namespace

std::string KZLogStyle::prefix() const {
    switch (case_) {
        case Case::number:
            return number_ >= 0 && number_ < static_cast<std::int64_t>(kKeycaps.size()) ? kKeycaps[static_cast<std::size_t>(number_)]
                                                                                      : kOtherNumber;
        case Case::emoji: return emoji_;
        case Case::default_: return {};
        case Case::success: return "✅";
        case Case::failure: return "❌";
        case Case::warning: return "⚠️";
        case Case::flag: return "🚩";
    }
    return {};
}

}  // namespace kz
