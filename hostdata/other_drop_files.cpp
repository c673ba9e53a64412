#include "hostdata/other_drop_files.hpp"

#include <algorithm>
#include <limits>

#include "hostdata/dos_text.hpp"
#include "hostdata/numbers.hpp"
#include "hostdata/text_lines.hpp"
#include "platform/dos_names.hpp"

namespace moxpeek {

// ------------------------------------------------------------------ lines

bool DropLines::read(ReadFile& file) {
    std::string text;
    char chunk[512];
    while (text.size() < MAX_BYTES) {
        const std::size_t n = file.read(chunk, std::min(sizeof chunk, MAX_BYTES - text.size()));
        if (n == 0) {
            break;
        }
        text.append(chunk, n);
    }
    // The CRs before a line feed are not part of its line (DOS programs
    // writing text in text mode leave CR CR LF), and a NUL ends a line's
    // text, as C strings of the hosts that wrote it did.
    LineRules rules;
    rules.ctrl_z_ends = true;
    rules.every_cr_before_lf = true;
    rules.nul_ends_line = true;
    rules.most_lines = MAX_LINES;
    rules.longest = MAX_LINE_LENGTH;
    lines_ = split_lines(text, rules).value_or(std::vector<std::string>{});
    if (!file.error().empty()) {
        lines_.clear();
        return false;
    }
    return true;
}

const std::string* DropLines::text(int n) const {
    return n >= 1 && static_cast<std::size_t>(n) <= lines_.size() ? &lines_[static_cast<std::size_t>(n - 1)] : nullptr;
}

std::optional<std::uint32_t> DropLines::number(int n) const {
    const std::string* line = text(n);
    NumberForm form;
    form.blanks_before = true;
    form.then_anything = true;
    form.most_digits = std::numeric_limits<std::size_t>::max();
    form.largest = std::numeric_limits<std::uint32_t>::max();
    const auto value = line ? read_number(*line, form) : std::nullopt;
    return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
}

std::optional<std::uint32_t> DropLines::whole_number(int n) const {
    const std::string* line = text(n);
    NumberForm form;
    form.blanks_before = form.blanks_after = true;
    form.most_digits = 9;
    const auto value = line ? read_number(*line, form) : std::nullopt;
    return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
}

bool DropLines::is_date(int n) const {
    // "01/01/90", "1-1-1990": digits, a separator, digits, the same one, digits.
    const std::string_view line = trimmed(n);
    std::size_t at = 0;
    const auto digits = [&](std::size_t fewest, std::size_t most) {
        std::size_t count = 0;
        while (at < line.size() && is_digit(line[at]) && count < most) {
            ++at;
            ++count;
        }
        return count >= fewest;
    };
    if (!digits(1, 2) || at >= line.size() || (line[at] != '/' && line[at] != '-')) {
        return false;
    }
    const char separator = line[at++];
    if (!digits(1, 2) || at >= line.size() || line[at++] != separator) {
        return false;
    }
    return digits(2, 4) && at == line.size();
}

std::optional<std::int64_t> DropLines::integer(int n) const {
    const std::string* line = text(n);
    NumberForm form;
    form.blanks_before = form.blanks_after = form.sign = true;
    form.most_digits = 12;
    return line ? read_number(*line, form) : std::nullopt;
}

std::string_view DropLines::trimmed(int n) const {
    const std::string* line = text(n);
    if (!line) {
        return {};
    }
    std::string_view view(*line);
    while (!view.empty() && is_blank(view.front())) {
        view.remove_prefix(1);
    }
    while (!view.empty() && is_blank(view.back())) {
        view.remove_suffix(1);
    }
    return view;
}

bool DropLines::begins_with(int n, const char* prefix) const {
    const std::string_view line = trimmed(n);
    const std::string_view start(prefix);
    return line.size() >= start.size() && same_ignoring_case(line.substr(0, start.size()), start);
}

bool DropLines::is(int n, const char* word) const {
    return text(n) && same_ignoring_case(trimmed(n), word);
}

void DropLines::insert_missing(int n) {
    if (n >= 1 && static_cast<std::size_t>(n) <= lines_.size()) {
        lines_.insert(lines_.begin() + (n - 1), std::string());
    }
}

// ------------------------------------------------------------ recognition

const char* format_name(DropFormat format) {
    switch (format) {
    case DropFormat::Own:
        return "the door's own drop file";
    case DropFormat::DoorSys:
        return "DOOR.SYS";
    case DropFormat::Door32Sys:
        return "DOOR32.SYS";
    case DropFormat::DorInfo:
        return "DORINFOn.DEF";
    case DropFormat::BbsDev:
        return "BBSDEV.DRP";
    }
    return "?";
}

DropFormat format_by_name(const std::string& path) {
    const std::string name = path.substr(name_start(path));
    if (same_ignoring_case(name, "DOOR.SYS")) {
        return DropFormat::DoorSys;
    }
    if (same_ignoring_case(name, "DOOR32.SYS")) {
        return DropFormat::Door32Sys;
    }
    if (same_ignoring_case(name, "BBSDEV.DRP")) {
        return DropFormat::BbsDev;
    }
    // DORINFO, one digit or letter, .DEF
    if (name.size() == 12 && same_ignoring_case(name.substr(0, 7), "DORINFO") &&
        same_ignoring_case(name.substr(8), ".DEF")) {
        const char n = fold_case(name[7]);
        if (is_digit(n) || (n >= 'A' && n <= 'Z')) {
            return DropFormat::DorInfo;
        }
    }
    return DropFormat::Own;
}

DropFormat recognise_drop_file(DropFormat by_name, const DropLines& lines) {
    switch (by_name) {
    case DropFormat::DoorSys:
        // "COM0:", "COM1:", "COM0", "COM0:STDIO"; a number is the door's own.
        return lines.begins_with(1, "COM") ? DropFormat::DoorSys : DropFormat::Own;
    case DropFormat::Door32Sys: {
        // "2 ", as `echo 2 > DOOR32.SYS` writes it, is one digit too.
        const std::string_view type = lines.trimmed(1);
        const bool one_digit = type.size() == 1 && is_digit(type[0]);
        return one_digit && lines.integer(2) ? DropFormat::Door32Sys : DropFormat::Own;
    }
    case DropFormat::DorInfo:
        return lines.begins_with(4, "COM") ? DropFormat::DorInfo : DropFormat::Own;
    case DropFormat::Own:
    case DropFormat::BbsDev:  // read whole, by its own reader
        break;
    }
    return DropFormat::Own;
}

bool door_sys_is_shifted(const DropLines& lines) {
    return lines.is_date(18);
}

// ----------------------------------------------------------------- values

namespace {

std::optional<std::string> text_for(Place place, const std::string* line) {
    if (!line) {
        return std::nullopt;
    }
    return line->substr(0, room_at(place));
}

void carry_text(Place place, const std::string* line) {
    host.record[place].text = text_for(place, line);
}

void carry_number(Place place, std::optional<std::uint32_t> number) {
    if (number) {
        host.record[place].number = *number;
    }
}

void carry_minutes(std::optional<std::uint32_t> minutes) {
    if (minutes) {
        host.record[TIME_LEFT].number = std::uint64_t{*minutes} * 60;
    }
}

// The caller's name, then " #" and their number where the file has one,
// cut as a whole at the last column.
void carry_caller(const std::string* name, std::optional<std::uint32_t> number) {
    if (!name) {
        return;
    }
    const std::string whole = number ? *name + " #" + std::to_string(*number) : *name;
    carry_text(CALLER, &whole);
}

// DOOR.SYS: the lines of the page's values, and of what the run takes.
namespace door_sys {
constexpr int RATE = 2, NODE = 4, CALLER = 10, CALLING_FROM = 11, SECURITY = 15, TOTAL_CALLS = 16, SECONDS = 18,
              MINUTES = 19, GRAPHICS = 20, PAGE_LENGTH = 21, LAST_CONFERENCE = 24, USER_NUMBER = 26, PROTOCOL = 27,
              FILES_UPLOADED = 28, FILES_DOWNLOADED = 29, KILOBYTES_UPLOADED = 48, KILOBYTES_DOWNLOADED = 49,
              COMMENT = 50, MESSAGES_LEFT = 52;

// The places whose numbers stand alone on their lines.
constexpr struct {
    int line;
    Place place;
} NUMBERS[] = {
    {TOTAL_CALLS, moxpeek::TOTAL_CALLS},
    {RATE, SPEED},
    {KILOBYTES_DOWNLOADED, moxpeek::KILOBYTES_DOWNLOADED},
    {KILOBYTES_UPLOADED, moxpeek::KILOBYTES_UPLOADED},
    {MESSAGES_LEFT, moxpeek::MESSAGES_LEFT},
    {SECURITY, moxpeek::SECURITY},
    {PAGE_LENGTH, moxpeek::PAGE_LENGTH},
    {LAST_CONFERENCE, moxpeek::LAST_CONFERENCE},
    {FILES_DOWNLOADED, moxpeek::FILES_DOWNLOADED},
    {FILES_UPLOADED, moxpeek::FILES_UPLOADED},
};
}  // namespace door_sys

// The seconds left: DOOR.SYS line 18, when it is a number above 0, else
// line 19's minutes. Synchronet caps line 18 at 32767 and keeps the real
// time on line 19. A date on line 18 is line 17's, one line late: no line
// from there on is where it belongs, and no time is taken from them.
std::optional<std::uint64_t> door_sys_seconds(const DropLines& l) {
    constexpr std::uint32_t CAPPED_SECONDS = 32767;
    if (door_sys_is_shifted(l)) {
        return std::nullopt;
    }
    const auto seconds = l.whole_number(door_sys::SECONDS);
    const auto minutes = l.whole_number(door_sys::MINUTES);
    if (seconds && *seconds > 0 &&
        !(*seconds == CAPPED_SECONDS && minutes && std::uint64_t{*minutes} * 60 > *seconds)) {
        return *seconds;
    }
    if (minutes) {
        return std::uint64_t{*minutes} * 60;
    }
    return seconds;  // 0, or nothing
}

bool is_graphics_mode(const DropLines& l, int n) {
    return l.is(n, "GR") || l.is(n, "NG") || l.is(n, "7E");
}

void take_door_sys(const DropLines& file) {
    // icy_board leaves out line 5 (the DTE rate): every line from there on
    // comes one early, so line 5 holds the screen-display flag and line 19
    // the graphics mode.
    DropLines l = file;
    if ((l.is(5, "Y") || l.is(5, "N")) && is_graphics_mode(l, door_sys::MINUTES)) {
        l.insert_missing(5);
    }
    carry_caller(l.text(door_sys::CALLER), l.number(door_sys::USER_NUMBER));
    host.node = l.number(door_sys::NODE);
    carry_text(CALLING_FROM, l.text(door_sys::CALLING_FROM));
    for (const auto& [line, place] : door_sys::NUMBERS) {
        carry_number(place, l.number(line));
    }
    if (const auto seconds = door_sys_seconds(l)) {
        host.record[TIME_LEFT].number = *seconds;
    }
    if (const std::string* protocol = l.text(door_sys::PROTOCOL); protocol && !protocol->empty()) {
        host.record[PROTOCOL].text = protocol->substr(0, 1);
    }
    carry_text(COMMENT, l.text(door_sys::COMMENT));

    // "GR" is ANSI, "RIP" carries it too; "NG" and "7E" take none.
    host.no_ansi = l.begins_with(door_sys::GRAPHICS, "NG") || l.begins_with(door_sys::GRAPHICS, "7E");
}

// DOOR32.SYS line 1, the kind of line the caller is on, and line 2, its
// descriptor.
std::vector<LineCandidate> door32_lines(const DropLines& l) {
    using Kind = LineCandidate::Kind;
    using When = LineCandidate::When;
    const auto type = l.number(1);
    const auto number = l.integer(2).value_or(0);
    if (type == 0u) {
        // ViSiON/3 says "local" and starts its socket doors with standard
        // input and output on /dev/null, the caller on DOOR_SOCKET_FD.
        return {{Kind::EnvironmentSocket, LineType::Raw, -1, When::StandardIsNoLine}, {}};
    }
    if (number <= 0) {
        return {};  // the caller is on standard input and output
    }
    const int handle = number > std::numeric_limits<int>::max() ? -1 : static_cast<int>(number);
    switch (*type) {
    case 1:
        return {{Kind::Handed, LineType::Serial, handle}};
    case 2:
    case 3: {
        // Synchronet speaks telnet to the caller for the door itself, on a
        // socket of its own: the door's bytes go to it as they are. Type 3
        // is rlogin. Hosts that start the door on a terminal of their own
        // making relay the socket to it themselves.
        const bool raw = *type == 3 || l.begins_with(4, "Synchronet");
        return {{Kind::Standard, LineType::Standard, handle, When::OnTheDoorsTerminal},
                {Kind::Handed, raw ? LineType::Raw : LineType::Telnet, handle}};
    }
    default:
        // A websocket, or a type no host has defined: only a terminal the
        // door was started on can be the caller's.
        return {{Kind::Standard, LineType::Standard, -1, When::OnATerminal}, {Kind::Unusable}};
    }
}

void take_door32_sys(const DropLines& l) {
    host.node = l.number(11);
    carry_text(SYSTEM_NAME, l.text(4));
    const std::string* alias = l.text(7);
    carry_caller(alias && !alias->empty() ? alias : l.text(6), l.number(5));
    carry_number(SPEED, l.number(3));
    carry_minutes(l.whole_number(9));
    carry_number(SECURITY, l.number(8));
    // 0 is ASCII; MaximusNG writes the word.
    host.no_ansi = l.number(10) == 0u || l.is(10, "ASCII");
    host.lines = door32_lines(l);
}

// DORINFO's rate: "38400 BAUD,N,8,1" on line 5 as RBBS-PC wrote it, which
// most hosts follow, "38400" alone or "38400 baud" from others; some hosts
// write it on line 6 instead, with "BAUD", where line 6 is otherwise a flag.
std::optional<std::uint32_t> dorinfo_rate(const DropLines& l) {
    const auto says_baud = [&](int n) { return contains_ignoring_case(l.trimmed(n), "BAUD"); };
    if (says_baud(6) && l.number(6)) {
        return l.number(6);
    }
    return l.number(5) ? l.number(5) : l.number(6);
}

void take_dorinfo(const DropLines& l) {
    carry_text(SYSTEM_NAME, l.text(1));
    if (const std::string* first = l.text(7)) {
        std::string name = *first;
        if (const std::string* last = l.text(8); last && !last->empty()) {
            name += ' ' + *last;
        }
        carry_caller(&name, std::nullopt);
    }
    carry_text(CALLING_FROM, l.text(9));
    carry_number(SPEED, dorinfo_rate(l));
    carry_minutes(l.whole_number(12));
    carry_number(SECURITY, l.number(11));
    host.no_ansi = l.number(10) == 0u;
}

}  // namespace

void take_other_drop_file(DropFormat format, const DropLines& lines) {
    host.format = format;
    switch (format) {
    case DropFormat::DoorSys:
        take_door_sys(lines);
        break;
    case DropFormat::Door32Sys:
        take_door32_sys(lines);
        break;
    case DropFormat::DorInfo:
        take_dorinfo(lines);
        break;
    case DropFormat::Own:
    case DropFormat::BbsDev:
        return;
    }
    // The caller's time left, where the file gives it; none or zero sets no limit.
    if (const auto seconds = host.record[TIME_LEFT].number; seconds && *seconds > 0) {
        host.time_limit_seconds = *seconds;
    }
}

}  // namespace moxpeek
