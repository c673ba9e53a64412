// Numbers as hosts write them in their files and environment: one reader,
// with the form each place allows. (The door's own drop file keeps the C
// library's conversion of its user number: drop_file.cpp.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace moxpeek {

// The blanks hosts put around their values, and decimal digits.
inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

struct NumberForm {
    bool blanks_before = false;    // spaces and tabs before the number
    bool blanks_after = false;     // and after it
    bool sign = false;             // a leading + or -
    bool then_anything = false;    // the number is the leading digits; whatever follows is ignored
    std::size_t most_digits = 18;  // more digits: no number
    // A larger value reads as this one.
    std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
};

// The number `text` holds in `form`; nothing when it holds none. (Defined
// with the line splitter, in text_lines.cpp.)
std::optional<std::int64_t> read_number(std::string_view text, const NumberForm& form);

// Digits alone (no sign, no blanks), at most nine of them, as a number;
// nothing for anything else.
inline std::optional<std::uint32_t> digits_alone(std::string_view text) {
    NumberForm form;
    form.most_digits = 9;
    const auto n = read_number(text, form);
    return n ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*n)) : std::nullopt;
}

}  // namespace moxpeek
