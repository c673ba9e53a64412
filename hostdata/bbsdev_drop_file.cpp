/*
 * Checks a whole BBSDEV.DRP held in memory and copies the values the door uses into the shared
 * `host`. take_bbsdev_drop_file first splits the text into lines and tests the fields through the
 * small helpers above it, which answer false or an empty optional for a bad value. Only after the
 * last test does it write, so a refused text leaves `host` untouched. One table of line numbers
 * serves both the copying and bbsdev_place_line, so the two cannot disagree.
 */
#include "hostdata/bbsdev_drop_file.hpp"

#include <limits>
#include <string>
#include <vector>

#include "hostdata/dos_text.hpp"
#include "hostdata/host_data.hpp"
#include "hostdata/numbers.hpp"
#include "hostdata/text_lines.hpp"
#include "platform/cp437.hpp"
#include "platform/dos_names.hpp"

namespace moxpeek {

namespace {

constexpr std::size_t VERSION_1_0_LINES = 19;

// The lines of the page's values, counted from 1.
constexpr struct {
    Place place;
    int line;
} PLACE_LINES[] = {{SYSTEM_NAME, 15}, {CALLER, 4}, {SECURITY_LEVEL, 17}};

// "major.minor", each digits alone.
std::optional<std::pair<std::uint32_t, std::uint32_t>> version_of(std::string_view line) {
    const auto dot = line.find('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const auto major = digits_alone(line.substr(0, dot));
    const auto minor = digits_alone(line.substr(dot + 1));
    if (!major || !minor) {
        return std::nullopt;
    }
    return std::make_pair(*major, *minor);
}

// The lines of the file, or nothing when a line end is a bare CR.
std::optional<std::vector<std::string>> lines_of(std::string_view text) {
    LineRules rules;
    rules.bare_cr_refused = true;
    return split_lines(text, rules);
}

// Case counts: a lower-case "y" is refused, and with it the whole file.
bool yes_or_no(std::string_view line) {
    return line == "Y" || line == "N";
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, so that a leap day is the last of its year. 1970-01-01 becomes
    // year 1969, era 4, year of era 369, day of year 306, and 584388 + 135080 - 719468 gives 0.
    year -= month <= 2;
    // Division truncates toward zero, so January of year 0, now -1, needs the 399 to land in era
    // -1.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    // March is month 0 here; April gives (153 + 2) / 5 = 31, the days of March before it.
    const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

// `month` must be 1 to 12, as it indexes the table; utc_seconds tests that before it calls.
unsigned days_in_month(std::uint32_t year, std::uint32_t month) {
    constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return DAYS[month - 1] + (month == 2 && leap);
}

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 1970 (UTC).
std::optional<std::int64_t> utc_seconds(std::string_view t) {
    if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z') {
        return std::nullopt;
    }
    const auto year = digits_alone(t.substr(0, 4)), month = digits_alone(t.substr(5, 2)),
               day = digits_alone(t.substr(8, 2)), hour = digits_alone(t.substr(11, 2)),
               minute = digits_alone(t.substr(14, 2)), second = digits_alone(t.substr(17, 2));
    // The month's range is tested before days_in_month uses it. Second 60 passes, as a leap second
    // has it, and counts as the first second of the next minute.
    if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 || *day < 1 || *day > 31 ||
        *hour > 23 || *minute > 59 || *second > 60 || *day > days_in_month(*year, *month)) {
        return std::nullopt;  // February 31 is no time at all
    }
    return days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

bool is_screen_size(std::string_view line) {
    const auto n = digits_alone(line);
    return n && *n >= 1 && *n <= 65535;
}

bool is_access_level(std::string_view line) {
    return digits_alone(line) || line == "sysop" || line == "cosysop";
}

// The caller's line: standard input and output, their socket, or a kind
// the door cannot use. Nothing for a type the format does not know.
std::optional<std::vector<LineCandidate>> line_of(std::string_view type, std::string_view parameter) {
    // An empty list is a valid answer; only an empty optional makes the file invalid.
    if (type == "local" || type == "stdio") {
        return std::vector<LineCandidate>{};
    }
    if (type == "socket") {
        const auto fd = digits_alone(parameter);
        if (!fd || *fd > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
            return std::nullopt;
        }
        // The host speaks for the caller: raw.
        return std::vector<LineCandidate>{{LineCandidate::Kind::Handed, LineType::Raw, static_cast<int>(*fd)}};
    }
    if (type == "serial" || type == "winserial" || type == "uart" || type == "fossil") {
        return std::vector<LineCandidate>{{LineCandidate::Kind::Unusable}};
    }
    return std::nullopt;
}

void carry_utf8_text(Place place, std::string_view text) {
    host.record[place].text = std::string(utf8_prefix(text, room_at(place)));  // counted in characters
}

}  // namespace

int bbsdev_place_line(Place place) {
    for (const auto& [p, n] : PLACE_LINES) {
        if (p == place) {
            return n;
        }
    }
    return 0;
}

bool says_bbsdev_version(std::string_view text) {
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    // The major number is not tested here: "2.0" counts as a BBSDEV.DRP, which
    // take_bbsdev_drop_file then refuses.
    return version_of(text.substr(0, text.find_first_of("\r\n"))).has_value();
}

bool take_bbsdev_drop_file(std::string_view text, std::optional<std::int64_t> now_utc) {
    // What Windows editors put first is no part of line 1.
    const bool byte_order_mark = text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK;
    if (byte_order_mark) {
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    if (!is_utf8(text)) {
        return false;
    }
    const auto lines = lines_of(text);
    if (!lines || lines->empty()) {
        return false;
    }
    const auto& l = *lines;
    const auto version = version_of(l[0]);
    // The number of lines is settled before the fixed indexes below are used: 1.0 needs exactly 19
    // lines, 1.3 accepts 19 or more.
    if (!version || version->first != 1 || l.size() < VERSION_1_0_LINES ||
        (version->second == 0 && l.size() != VERSION_1_0_LINES)) {
        return false;
    }
    const auto line = line_of(l[1], l[2]);
    std::optional<std::int64_t> logoff;
    // An empty line sets no limit, but a time that cannot be read refuses the file.
    if (!l[10].empty() && !(logoff = utc_seconds(l[10]))) {
        return false;
    }
    if (!line || l[3].empty() || l[4].empty() || !is_screen_size(l[5]) || !is_screen_size(l[6]) || !yes_or_no(l[7]) ||
        !yes_or_no(l[8]) || !is_access_level(l[16]) || !digits_alone(l[17]) || !yes_or_no(l[18])) {
        return false;
    }

    host.format = DropFormat::BbsDev;
    host.byte_order_mark = byte_order_mark;
    host.texts_are_utf8 = true;
    host.lines = *line;
    host.no_ansi = l[7] == "N";
    // Any other name, or none, means CP437, so host.charset is set here and --charset has no say
    // for this format.
    host.charset =
        same_ignoring_case(l[11], "UTF-8") || same_ignoring_case(l[11], "UTF8") ? Charset::Utf8 : Charset::Cp437;
    for (const auto& [place, n] : PLACE_LINES) {
        carry_utf8_text(place, l[static_cast<std::size_t>(n - 1)]);
    }
    host.page_length = digits_alone(l[6]);
    // Without a logoff time or a clock the limit keeps what it held; 0 is a limit too, not the
    // lack of one.
    if (logoff && now_utc) {
        // A logoff time already past leaves no time at all.
        host.time_limit_seconds = *logoff > *now_utc ? static_cast<std::uint64_t>(*logoff - *now_utc) : 0;
    }
    return true;
}

}  // namespace moxpeek
