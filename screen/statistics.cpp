#include "screen/statistics.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "hostdata/host_data.hpp"
#include "screen/terminal.hpp"

namespace moxpeek {

namespace {

// Past this many digits before the point the minutes are written as zeros.
constexpr std::size_t SIGNIFICANT_DIGITS = 18;

constexpr const char* DAY_NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTH_NAMES[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <std::size_t N>
const char* name_of(const char* const (&names)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : "???";
}

// The decimal digits of mantissa * 2^exponent, exactly: the mantissa's
// digits doubled `exponent` times.
std::string shifted_digits(std::uint64_t mantissa, int exponent) {
    if (exponent == 0 || (exponent < 64 && (mantissa >> (64 - exponent)) == 0)) {
        return std::to_string(mantissa << exponent);
    }
    std::string digits = std::to_string(mantissa);
    for (int i = 0; i < exponent; ++i) {
        int carry = 0;
        for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
            int d = (*it - '0') * 2 + carry;
            *it = static_cast<char>('0' + d % 10);
            carry = d / 10;
        }
        if (carry) {
            digits.insert(digits.begin(), static_cast<char>('0' + carry));
        }
    }
    return digits;
}

int bit_length(std::uint64_t n) {
    int length = 0;
    while (n != 0) {
        ++length;
        n >>= 1;
    }
    return length;
}

// `value` >> `shift`, rounded to nearest with a tie going to the even
// neighbour; `sticky` says that bits below `value` were not all zero.
std::uint64_t shift_rounding_half_even(std::uint64_t value, int shift, bool sticky) {
    if (shift <= 0) {
        return value;
    }
    if (shift > 64) {
        return 0;
    }
    const std::uint64_t kept = shift == 64 ? 0 : value >> shift;
    const std::uint64_t dropped = shift == 64 ? value : value & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool up = dropped > half || (dropped == half && (sticky || (kept & 1) != 0));
    return kept + (up ? 1 : 0);
}

// The whole number that "%.0f" writes for the double nearest to
// |float bits| / 60, as decimal digits. Done on integers alone, so that
// neither the compiler's nor the processor's way with floating point
// (x87 extended precision, fused operations, flush-to-zero) can move a
// result: the double quotient and both of its roundings are worked out
// bit by bit. std::to_chars on a double quotient is as exact on every
// build here and far shorter, but its tables add some 400 KiB to every run.
std::string rounded_minutes_digits(std::uint32_t bits) {
    const int biased = static_cast<int>((bits >> 23) & 0xff);
    std::uint64_t mantissa = bits & 0x7fffff;
    int exponent = -149;  // value = mantissa * 2^exponent
    if (biased != 0) {
        mantissa |= 0x800000;
        exponent = biased - 150;
    }
    if (mantissa == 0) {
        return "0";
    }
    // x / 60 = (x / 4) / 15. Scale the mantissa to 60 bits, so that its
    // quotient by 15 carries the double's 53 bits, a guard bit and more.
    const int scale = 60 - bit_length(mantissa);
    const std::uint64_t scaled = mantissa << scale;
    std::uint64_t quotient = scaled / 15;
    const bool inexact = scaled % 15 != 0;
    exponent -= 2 + scale;  // x / 60 = (quotient + inexact part) * 2^exponent

    // The quotient as a double: 53 significant bits, a tie to even.
    const int excess = bit_length(quotient) - 53;
    std::uint64_t significand = shift_rounding_half_even(quotient, excess, inexact);
    exponent += excess;

    // That double to a whole number, a half to the even neighbour.
    if (exponent >= 0) {
        return shifted_digits(significand, exponent);
    }
    return std::to_string(shift_rounding_half_even(significand, -exponent, false));
}

}  // namespace

std::string minutes_text(float seconds) {
    std::uint32_t bits;
    std::memcpy(&bits, &seconds, sizeof bits);
    if (((bits >> 23) & 0xff) == 0xff) {
        return "unknown minutes";  // an infinity or not a number
    }
    // As the C library's "%.0f" writes it: to the nearest whole number, and
    // with the sign of the value, so -0.3 and a negative zero show "-0".
    std::string text = rounded_minutes_digits(bits);
    for (std::size_t i = SIGNIFICANT_DIGITS; i < text.size(); ++i) {
        text[i] = '0';
    }
    return ((bits >> 31) != 0 ? "-" : "") + text + " minutes";
}

std::string date_time_text(const LocalTime& t) {
    auto two_digits = [](int n) {
        return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
    };
    std::string year = std::to_string(t.year);
    return std::string(name_of(DAY_NAMES, t.weekday)) + ' ' + name_of(MONTH_NAMES, t.month) + ' ' + two_digits(t.day) +
           ' ' + two_digits(t.hour) + ':' + two_digits(t.minute) + ':' + two_digits(t.second) + ' ' +
           std::string(year.size() < 4 ? 4 - year.size() : 0, ' ') + year + '\n';
}

namespace {

std::string number_text(std::uint64_t n) {
    return std::to_string(n);
}

// A number as the table's kind for `place` writes it: "212", "33600bps",
// "2048K".
std::string number_at(Place place, std::uint64_t n) {
    switch (PLACES[place].kind) {
    case ValueKind::Rate:
        return number_text(n) + "bps";
    case ValueKind::Kilobytes:
        return number_text(n) + "K";
    default:
        return number_text(n);
    }
}

// The text a place's value is written as, in its place's form; nothing
// for an empty place.
std::optional<std::string> text_of(Place place, const PlaceValue& value) {
    switch (PLACES[place].kind) {
    case ValueKind::Text:
    case ValueKind::Character:
    case ValueKind::NameAndNumber:
    case ValueKind::Forwarding:
        return value.text;
    case ValueKind::Number:
    case ValueKind::Rate:
    case ValueKind::Kilobytes:
        return value.number ? number_at(place, *value.number) : value.text;  // words as the file writes them
    case ValueKind::Minutes:
        if (value.exact_seconds) {
            return minutes_text(*value.exact_seconds);
        }
        return value.number ? std::optional<std::string>(whole_minutes_text(*value.number)) : std::nullopt;
    case ValueKind::DateTime:
        break;
    }
    return std::nullopt;
}

}  // namespace

std::uint64_t whole_minutes(std::uint64_t seconds) {
    std::uint64_t minutes = seconds / 60;
    const std::uint64_t rest = seconds % 60;
    if (rest > 30 || (rest == 30 && (minutes & 1) != 0)) {
        ++minutes;  // to the nearest minute, half a minute to the even one
    }
    return minutes;
}

std::string whole_minutes_text(std::uint64_t seconds) {
    return number_text(whole_minutes(seconds)) + " minutes";
}

PageTexts page_values() {
    const std::optional<LocalTime> now = platform().clock->local_now();
    PageTexts values;
    for (std::size_t p = 0; p < PLACE_COUNT; ++p) {
        values[p] = text_of(static_cast<Place>(p), host.record[p]);
    }
    if (now) {
        values[DATE_TIME] = date_time_text(*now);  // a clock that cannot tell shows no date at all
    }
    return values;
}

void show_statistics() {
    const PageTexts values = page_values();

    // The page's values leave together, in one write.
    Frame frame;
    put_text(COLOR_VALUES);
    for (std::size_t p = 0; p < PLACE_COUNT; ++p) {
        if (values[p]) {
            goto_xy(PLACES[p].column, PLACES[p].row);
            if (host.texts_are_utf8) {
                put_utf8_text(*values[p]);
            } else {
                put_text(*values[p]);
            }
        }
    }
    goto_xy(KEY_WAIT_COLUMN, KEY_WAIT_ROW);
}

}  // namespace moxpeek
