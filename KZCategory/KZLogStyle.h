#pragma once

#include <cstdint>
#include <string>

namespace kz {

// The style of a log line: which prefix goes in front of the message. `number` carries an integer
// and `emoji` a text of its own; the other cases carry nothing.
class KZLogStyle {
public:
    enum class Case { number, emoji, default_, success, failure, warning, flag };

    static KZLogStyle number(std::int64_t n) { return KZLogStyle(Case::number, n, {}); }
    static KZLogStyle emoji(std::string text) { return KZLogStyle(Case::emoji, 0, std::move(text)); }
    static KZLogStyle default_() { return KZLogStyle(Case::default_, 0, {}); }
    static KZLogStyle success() { return KZLogStyle(Case::success, 0, {}); }
    static KZLogStyle failure() { return KZLogStyle(Case::failure, 0, {}); }
    static KZLogStyle warning() { return KZLogStyle(Case::warning, 0, {}); }
    static KZLogStyle flag() { return KZLogStyle(Case::flag, 0, {}); }

    Case kind() const { return case_; }
    std::int64_t numberValue() const { return number_; }
    const std::string& emojiText() const { return emoji_; }

    // The text put in front of the message; empty for `default_`.
    std::string prefix() const;

private:
    KZLogStyle(Case c, std::int64_t number, std::string emoji) : case_(c), number_(number), emoji_(std::move(emoji)) {}
    Case case_;
    std::int64_t number_;
    std::string emoji_;
};

}  // namespace kz
