/*
 * Two helpers that turn raw host text into values, each steered by a settings struct and sharing
 * no state. split_lines cuts a text into lines and may refuse it whole; read_number takes one
 * piece of text and gives a signed number or nothing.
 */
#include "hostdata/text_lines.hpp"

#include <algorithm>

#include "hostdata/dos_text.hpp"
#include "hostdata/numbers.hpp"

namespace moxpeek {

std::optional<std::vector<std::string>> split_lines(std::string_view text, const LineRules& rules) {
    if (rules.ctrl_z_ends) {
        text = text.substr(0, text.find(CTRL_Z));
    }
    std::vector<std::string> lines;
    // An empty text gives an empty list, not a refusal, and a final LF adds no empty line: "a\n"
    // is one line, "a\n\n" is two.
    while (!text.empty() && lines.size() < rules.most_lines) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The length is tested with the CR still on: with `longest` 5, "hello\r" has 6 bytes and
        // is cut to "hello".
        if (line.size() > rules.longest) {
            line = line.substr(0, rules.longest);  // a cut line keeps what it has
        } else if (rules.every_cr_before_lf) {
            while (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
        } else if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Line-end CRs are gone by now, and the NUL cut comes later, so a CR hidden behind a NUL
        // still refuses the text.
        if (rules.bare_cr_refused && line.find('\r') != std::string_view::npos) {
            return std::nullopt;
        }
        if (rules.nul_ends_line) {
            line = line.substr(0, line.find('\0'));
        }
        lines.emplace_back(line);
    }
    return lines;
}

std::optional<std::int64_t> read_number(std::string_view text, const NumberForm& form) {
    std::size_t i = 0, end = text.size();
    if (form.blanks_before) {
        while (i < end && is_blank(text[i])) {
            ++i;
        }
    }
    if (form.blanks_after) {
        while (end > i && is_blank(text[end - 1])) {
            --end;
        }
    }
    bool negative = false;
    if (form.sign && i < end && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t first = i;
    std::uint64_t value = 0;
    for (; i < end && is_digit(text[i]); ++i) {
        // Leading zeros count as digits: with `most_digits` 3, "0012" gives nothing.
        if (i - first == form.most_digits) {
            return std::nullopt;
        }
        // Clamping at each digit holds a large number at `largest` instead of letting it wrap,
        // provided `largest` times ten still fits in 64 bits.
        value = std::min(value * 10 + static_cast<std::uint64_t>(text[i] - '0'), form.largest);
    }
    if (i == first || (i < end && !form.then_anything)) {
        return std::nullopt;
    }
    const auto number = static_cast<std::int64_t>(value);
    return negative ? -number : number;
}

}  // namespace moxpeek
