#include "hostdata/other_drop_files.hpp"

#include <algorithm>
#include <limits>

#include "hostdata/bbsdev_drop_file.hpp"
#include "hostdata/dos_text.hpp"
#include "hostdata/numbers.hpp"
#include "hostdata/text_lines.hpp"
#include "hostdata/user_record.hpp"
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
    // What Windows editors put first: no part of line 1.
    if (text.compare(0, BYTE_ORDER_MARK.size(), BYTE_ORDER_MARK) == 0) {
        text.erase(0, BYTE_ORDER_MARK.size());
        byte_order_mark_ = true;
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

void DropLines::remove(int n) {
    if (n >= 1 && static_cast<std::size_t>(n) <= lines_.size()) {
        lines_.erase(lines_.begin() + (n - 1));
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

DoorSysRepair repair_door_sys(const DropLines& file) {
    DoorSysRepair repaired{file, DoorSysRepair::None, 0};
    DropLines& l = repaired.lines;
    // icy_board leaves out line 5 (the DTE rate): every line from there on
    // comes one early, so line 5 holds the screen-display flag and line 19
    // the graphics mode.
    const auto is_graphics_mode = [&](int n) { return l.is(n, "GR") || l.is(n, "NG") || l.is(n, "7E"); };
    if ((l.is(5, "Y") || l.is(5, "N")) && is_graphics_mode(19)) {
        l.insert_missing(5);
        repaired.kind = DoorSysRepair::LineMissing;
        repaired.line = 5;
        return repaired;
    }
    // A date on line 18, where line 17's belongs: the host wrote a line too
    // many before it (MaximusNG's password hash, line 14, may hold a line
    // feed; others add one after line 16). Without the extra line, lines 15
    // and 16 are numbers (the security level, the calls) and line 17 the
    // date; the latest line whose removal gives that is the one dropped.
    if (l.is_date(18) && !l.is_date(17)) {
        for (int extra = 17; extra >= 14; --extra) {
            DropLines without = l;
            without.remove(extra);
            if (without.whole_number(15) && without.whole_number(16) && without.is_date(17)) {
                repaired.lines = without;
                repaired.kind = DoorSysRepair::LineTooMany;
                repaired.line = extra;
                return repaired;
            }
        }
    }
    return repaired;
}

// ----------------------------------------------------------------- values

namespace {

std::optional<std::string> text_for(Place place, const std::string* line) {
    if (!line) {
        return std::nullopt;
    }
    return line->substr(0, room_at(place));
}

void carry_text(HostData& h, Place place, const std::string* line) {
    h.record[place].text = text_for(place, line);
}

void carry_number(HostData& h, Place place, std::optional<std::uint32_t> number) {
    if (number) {
        h.record[place].number = *number;
    }
}

// The caller's name, then " #" and their number where the file has one,
// cut as a whole at the last column.
void carry_caller(HostData& h, const std::string* name, std::optional<std::uint32_t> number) {
    if (!name) {
        return;
    }
    const std::string whole = number ? *name + " #" + std::to_string(*number) : *name;
    carry_text(h, CALLER, &whole);
}

// A place a format fills from a line of its own, as a number or a text.
struct PlaceLine {
    Place place;
    int line;
    bool number;
};

// DOOR.SYS: the lines of the page's values, and of what the run takes.
namespace door_sys {
constexpr int RATE = 2, NODE = 4, CALLER = 10, SECONDS = 18, MINUTES = 19, GRAPHICS = 20, PAGE_LENGTH = 21,
              USER_NUMBER = 26;
constexpr PlaceLine PLACE_LINES[] = {
    {CALLING_FROM, 11, false},      {MESSAGES_POSTED, 52, true},      {SPEED, RATE, true},
    {KILOBYTES_UPLOADED, 48, true}, {KILOBYTES_DOWNLOADED, 49, true}, {TOTAL_CALLS, 16, true},
    {SECURITY_LEVEL, 15, true},     {FILES_UPLOADED, 28, true},       {FILES_DOWNLOADED, 29, true},
    {LAST_CALL, 17, false},
};
}  // namespace door_sys

namespace door32_sys {
constexpr int SYSTEM = 4, USER_NUMBER = 5, NAME = 6, ALIAS = 7, MINUTES = 9, EMULATION = 10, NODE = 11;
constexpr PlaceLine PLACE_LINES[] = {
    {SYSTEM_NAME, SYSTEM, false},
    {SPEED, 3, true},
    {SECURITY_LEVEL, 8, true},
};
}  // namespace door32_sys

namespace dorinfo {
constexpr int FIRST_NAME = 7, LAST_NAME = 8, MINUTES = 12, GRAPHICS = 10;
constexpr PlaceLine PLACE_LINES[] = {
    {SYSTEM_NAME, 1, false},
    {CALLING_FROM, 9, false},
    {SECURITY_LEVEL, 11, true},
};
}  // namespace dorinfo

template <std::size_t N>
void carry_lines(HostData& h, const DropLines& l, const PlaceLine (&table)[N]) {
    for (const PlaceLine& p : table) {
        if (p.number) {
            carry_number(h, p.place, l.number(p.line));
        } else {
            carry_text(h, p.place, l.text(p.line));
        }
    }
}

template <std::size_t N>
int line_of_place(const PlaceLine (&table)[N], Place place) {
    for (const PlaceLine& p : table) {
        if (p.place == place) {
            return p.line;
        }
    }
    return 0;
}

// The seconds left: DOOR.SYS line 18, when it is a number above 0, else
// line 19's minutes. Synchronet caps line 18 at 32767 and keeps the real
// time on line 19. A date on line 18 that no repair explained leaves the
// lines from there on in doubt: no time is taken from them.
std::optional<std::uint64_t> door_sys_seconds(const DropLines& l) {
    constexpr std::uint32_t CAPPED_SECONDS = 32767;
    if (l.is_date(door_sys::SECONDS)) {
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

// The caller's time in minutes, as most formats give it.
std::optional<std::uint64_t> seconds_of_minutes(std::optional<std::uint32_t> minutes) {
    return minutes ? std::optional<std::uint64_t>(std::uint64_t{*minutes} * 60) : std::nullopt;
}

std::optional<std::uint64_t> take_door_sys(HostData& h, const DropLines& file) {
    const DropLines l = repair_door_sys(file).lines;
    carry_caller(h, l.text(door_sys::CALLER), l.number(door_sys::USER_NUMBER));
    h.node = l.number(door_sys::NODE);
    carry_lines(h, l, door_sys::PLACE_LINES);
    h.page_length = l.whole_number(door_sys::PAGE_LENGTH);
    // "GR" is ANSI, "RIP" carries it too; "NG" and "7E" take none.
    h.no_ansi = l.begins_with(door_sys::GRAPHICS, "NG") || l.begins_with(door_sys::GRAPHICS, "7E");
    return door_sys_seconds(l);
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

std::optional<std::uint64_t> take_door32_sys(HostData& h, const DropLines& l) {
    using namespace door32_sys;
    h.node = l.number(NODE);
    carry_lines(h, l, PLACE_LINES);
    const std::string* alias = l.text(ALIAS);
    carry_caller(h, alias && !alias->empty() ? alias : l.text(NAME), l.number(USER_NUMBER));
    // 0 is ASCII; MaximusNG writes the word.
    h.no_ansi = l.number(EMULATION) == 0u || l.is(EMULATION, "ASCII");
    h.lines = door32_lines(l);
    return seconds_of_minutes(l.whole_number(MINUTES));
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

std::optional<std::uint64_t> take_dorinfo(HostData& h, const DropLines& l) {
    using namespace dorinfo;
    carry_lines(h, l, PLACE_LINES);
    if (const std::string* first = l.text(FIRST_NAME)) {
        std::string name = *first;
        if (const std::string* last = l.text(LAST_NAME); last && !last->empty()) {
            name += ' ' + *last;
        }
        carry_caller(h, &name, std::nullopt);
    }
    carry_number(h, SPEED, dorinfo_rate(l));
    h.no_ansi = l.number(GRAPHICS) == 0u;
    return seconds_of_minutes(l.whole_number(MINUTES));
}

}  // namespace

void read_other_drop_file(DropFormat format, const DropLines& lines, HostData& into) {
    into.format = format;
    std::optional<std::uint64_t> seconds;
    switch (format) {
    case DropFormat::DoorSys:
        seconds = take_door_sys(into, lines);
        break;
    case DropFormat::Door32Sys:
        seconds = take_door32_sys(into, lines);
        break;
    case DropFormat::DorInfo:
        seconds = take_dorinfo(into, lines);
        break;
    case DropFormat::Own:
    case DropFormat::BbsDev:
        return;
    }
    // The caller's time left, where the file gives it; none or zero sets no limit.
    if (seconds && *seconds > 0) {
        into.time_limit_seconds = *seconds;
    }
}

void take_other_drop_file(DropFormat format, const DropLines& lines) {
    read_other_drop_file(format, lines, host);
}

PlaceSource place_source(DropFormat format, Place place) {
    const auto at = [](std::size_t offset) { return "USER.LST at " + std::to_string(offset); };
    const auto line = [](int n) { return n > 0 ? PlaceSource{"line " + std::to_string(n), n} : PlaceSource{}; };
    switch (format) {
    case DropFormat::Own:
        switch (place) {
        case SYSTEM_NAME:
            return {"line 22", 22};
        case DATE_TIME:
            return {};
        case CALLER:
            return {at(field::NAME) + " and line 1", 0};
        case MAIL_FORWARD:
            return {at(field::FORWARD_USER) + "@" + std::to_string(field::FORWARD_SYSTEM), 0};
        case MAIL_SENT:
            return {at(field::EMAIL_SENT) + " + " + std::to_string(field::NETMAIL_SENT) + " + " +
                        std::to_string(field::FEEDBACK_SENT),
                    0};
        default:
            return {at(own_place_offset(place)), 0};
        }
    case DropFormat::DoorSys:
        return place == CALLER ? PlaceSource{"lines 10 and 26", door_sys::CALLER}
                               : line(line_of_place(door_sys::PLACE_LINES, place));
    case DropFormat::Door32Sys:
        return place == CALLER ? PlaceSource{"line 7 (6 when empty) and 5", door32_sys::ALIAS}
                               : line(line_of_place(door32_sys::PLACE_LINES, place));
    case DropFormat::DorInfo:
        if (place == CALLER) {
            return {"lines 7 and 8", dorinfo::FIRST_NAME};
        }
        return place == SPEED ? PlaceSource{"line 5 (6 where it says BAUD)", 5}
                              : line(line_of_place(dorinfo::PLACE_LINES, place));
    case DropFormat::BbsDev:
        return line(bbsdev_place_line(place));
    }
    return {};
}

}  // namespace moxpeek
