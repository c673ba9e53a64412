#include "screen/statistics.hpp"

#include <cstdint>
#include <cstring>

#include "hostdata/host_data.hpp"
#include "hostdata/user_record.hpp"
#include "screen/terminal.hpp"

namespace moxpeek {

namespace {

// Record offsets of the fields on the page.
constexpr std::size_t NAME = 0;
constexpr std::size_t TEXT_116 = 116;
constexpr std::size_t TEXT_174 = 174;
constexpr std::size_t CHARACTER_496 = 496;
constexpr std::size_t BYTE_575 = 575;
constexpr std::size_t BYTE_584 = 584;
constexpr std::size_t BYTE_585 = 585;
constexpr std::size_t BYTE_628 = 628;
constexpr std::size_t FORWARD_USER = 688;
constexpr std::size_t FORWARD_SYSTEM = 690;
constexpr std::size_t NUMBER_694 = 694;
constexpr std::size_t COUNTER_1 = 696;
constexpr std::size_t COUNTER_2 = 698;
constexpr std::size_t NUMBER_714 = 714;
constexpr std::size_t NUMBER_716 = 716;
constexpr std::size_t RATE_BPS = 718;
constexpr std::size_t NUMBER_720 = 720;
constexpr std::size_t COUNTER_3 = 722;
constexpr std::size_t KILOBYTES_788 = 788;
constexpr std::size_t KILOBYTES_792 = 792;
constexpr std::size_t SECONDS_876 = 876;

// Past this many digits before the point the old runtime wrote zeros.
constexpr std::size_t SIGNIFICANT_DIGITS = 18;

constexpr const char* DAY_NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTH_NAMES[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <std::size_t N>
const char* name_of(const char* const (&names)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : "???";
}

void put_at(int column, int row, std::string_view text) {
    goto_xy(column, row);
    put_text(text);
}

void put_number_at(int column, int row, std::uint32_t n, std::string_view suffix = {}) {
    goto_xy(column, row);
    put_unsigned(n);
    put_text(suffix);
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
// bit by bit.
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

void show_statistics() {
    const std::optional<LocalTime> now = platform().clock->local_now();
    const std::uint8_t* r = host.user_record;

    // The page's values leave together, in one write.
    begin_frame();
    put_text(COLOR_VALUES);
    put_at(23, 5, host.system_name);
    if (now) {
        put_at(16, 6, date_time_text(*now));  // a clock that cannot tell shows no date at all
    }

    goto_xy(20, 9);
    put_text(record_text(r, NAME));
    put_text(" #");
    put_unsigned(static_cast<std::uint16_t>(host.user_number));

    put_at(23, 10, record_text(r, TEXT_116));
    put_number_at(26, 11, record_u16(r, NUMBER_694));
    put_number_at(24, 12, record_u16(r, RATE_BPS), "bps");
    put_number_at(25, 13, record_u32(r, KILOBYTES_788), "K");
    put_number_at(25, 14, record_u32(r, KILOBYTES_792), "K");
    put_at(28, 15, minutes_text(record_float(r, SECONDS_876)));

    goto_xy(25, 16);
    if (record_u16(r, FORWARD_USER) != 0) {
        put_unsigned(record_u16(r, FORWARD_USER));
        put_text("@");
        put_unsigned(record_u16(r, FORWARD_SYSTEM));
    } else {
        put_text("<not forwarded>");
    }

    put_number_at(22, 17, record_u16(r, NUMBER_720));
    std::uint16_t total =
        static_cast<std::uint16_t>(record_u16(r, COUNTER_1) + record_u16(r, COUNTER_3) + record_u16(r, COUNTER_2));
    put_number_at(22, 18, total);

    goto_xy(52, 11);
    put_char(static_cast<char>(record_byte(r, CHARACTER_496)));
    put_number_at(52, 12, record_byte(r, BYTE_575));
    put_number_at(63, 13, record_byte(r, BYTE_584));
    put_number_at(70, 14, record_byte(r, BYTE_585));
    put_number_at(63, 15, record_u16(r, NUMBER_714));
    put_number_at(63, 16, record_u16(r, NUMBER_716));
    put_at(59, 17, record_text(r, TEXT_174));
    put_number_at(61, 18, record_byte(r, BYTE_628));

    goto_xy(35, 22);
    end_frame();
}

}  // namespace moxpeek
