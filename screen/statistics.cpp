#include "screen/statistics.hpp"

#include <array>
#include <charconv>
#include <cmath>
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

}  // namespace

std::string minutes_text(float seconds) {
    if (!std::isfinite(seconds)) {
        return "unknown minutes";
    }
    // The double nearest to seconds / 60, which "%.0f" was handed. The store
    // rounds an x87 build's extended quotient to double; that second rounding
    // is exact, since a float over 60 has a binary expansion of period 4,
    // which never falls on a double's halfway point.
    volatile double quotient = static_cast<double>(seconds) / 60.0;
    char digits[400];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(quotient), std::chars_format::fixed, 0);
    // To the nearest whole number, a half to the even neighbour, with the
    // value's sign ("-0" for -0.3 and a negative zero); past 18 significant
    // digits, zeros, as the DOS runtime's "%.0f" wrote them.
    std::string text(digits, written.ptr);
    for (std::size_t i = (text[0] == '-') + SIGNIFICANT_DIGITS; i < text.size(); ++i) {
        text[i] = '0';
    }
    return text + " minutes";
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

std::string whole_minutes_text(std::uint64_t seconds) {
    std::uint64_t minutes = seconds / 60;
    const std::uint64_t rest = seconds % 60;
    if (rest > 30 || (rest == 30 && (minutes & 1) != 0)) {
        ++minutes;  // to the nearest minute, half a minute to the even one
    }
    return number_text(minutes) + " minutes";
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
