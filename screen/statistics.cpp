#include "screen/statistics.hpp"

#include <cmath>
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

// The decimal digits of a whole, non-negative double, exactly. Plain bit
// work: the door links no maths library for one field.
std::string whole_digits(double whole) {
    if (whole < 18446744073709551616.0) {  // 2^64
        return std::to_string(static_cast<std::uint64_t>(whole));
    }
    // Past 2^64 a double is its 53-bit mantissa shifted left: double the
    // mantissa's digits that many times, which is exact in decimal.
    std::uint64_t bits;
    std::memcpy(&bits, &whole, sizeof bits);
    const int shift = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
    std::string digits = std::to_string((bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52));
    for (int i = 0; i < shift; ++i) {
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

// Rounds a non-negative double to a whole number, an exact half to the
// even neighbour: adding and taking away 2^52 leaves no fraction, and the
// default rounding mode rounds halves to even.
double round_half_even(double value) {
    constexpr double TWO_52 = 4503599627370496.0;
    return value < TWO_52 ? (value + TWO_52) - TWO_52 : value;
}

}  // namespace

std::string minutes_text(float seconds) {
    double minutes = static_cast<double>(seconds) / static_cast<double>(60.0f);
    if (!std::isfinite(minutes)) {
        return "unknown minutes";
    }
    // As the C library's "%.0f" writes it: to the nearest whole number, and
    // with the sign of the value, so -0.3 and a negative zero show "-0".
    std::string text = whole_digits(round_half_even(std::fabs(minutes)));
    for (std::size_t i = SIGNIFICANT_DIGITS; i < text.size(); ++i) {
        text[i] = '0';
    }
    return (std::signbit(minutes) ? "-" : "") + text + " minutes";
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
    LocalTime now = platform().clock->local_now();
    const std::uint8_t* r = host.user_record;

    // The page's values leave together, in one write.
    begin_frame();
    put_text(COLOR_VALUES);
    put_at(23, 5, host.system_name);
    put_at(16, 6, date_time_text(now));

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
