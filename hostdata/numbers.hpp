// Numbers as hosts write them in their files and environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace moxpeek {

// Digits alone (no sign, no blanks), at most nine of them, as a number;
// nothing for anything else.
inline std::optional<std::uint32_t> digits_alone(std::string_view text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint32_t n = 0;
    for (char c : text) {
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return n;
}

}  // namespace moxpeek
