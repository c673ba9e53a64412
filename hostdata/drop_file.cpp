#include "hostdata/drop_file.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "hostdata/bbsdev_drop_file.hpp"
#include "hostdata/dos_text.hpp"
#include "hostdata/host_data.hpp"
#include "hostdata/numbers.hpp"
#include "hostdata/other_drop_files.hpp"
#include "hostdata/user_record.hpp"

namespace moxpeek {

namespace {

constexpr int GATE_LINE = 14;
constexpr std::size_t GATE_READ_LIMIT = 80;
constexpr std::size_t USER_NUMBER_READ_LIMIT = 6;  // the first five characters of line 1
constexpr int PAGE_LENGTH_LINE = 10;               // the caller's page length, as CHAIN.TXT's host writes it
constexpr int SECONDS_LEFT_LINE = 16;
constexpr int DATA_DIRECTORY_LINE = 18;
constexpr int SYSTEM_NAME_LINE = 22;

std::unique_ptr<DosTextReader> open_text(const std::string& path) {
    auto file = platform().files->open(path);
    if (!file) {
        return nullptr;
    }
    return std::make_unique<DosTextReader>(std::move(file));
}

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decimal conversion as the C library's atoi does it: leading white space,
// an optional sign, digits up to the first non-digit, in 32-bit arithmetic.
std::int32_t decimal_value(const char* text) {
    while (is_c_space(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    std::uint32_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10u + static_cast<std::uint32_t>(*text - '0');
        ++text;
    }
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// Drops the last character, which is the line feed of a complete line.
void drop_last_character(char* text) {
    std::size_t n = std::strlen(text);
    if (n > 0) {
        text[n - 1] = '\0';
    }
}

// True when the file holds no line at all: nothing before its end or its
// first Ctrl-Z but line ends, blanks and NULs. The file is left at its start.
std::optional<bool> holds_no_lines(ReadFile& file) {
    char chunk[512];
    bool blank = true, ended = false;
    while (blank && !ended) {
        const std::size_t n = file.read(chunk, sizeof chunk);
        if (n == 0) {
            break;
        }
        for (std::size_t i = 0; i < n && blank && !ended; ++i) {
            const char c = chunk[i];
            ended = c == CTRL_Z;
            blank = ended || c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\0';
        }
    }
    if (!file.error().empty() || !file.seek(0)) {
        return std::nullopt;
    }
    return blank;
}

// Line 16 of the door's own drop file, where its host writes the caller's
// seconds left as a decimal with its point ("   15283.00"): nothing unless
// it is wholly such a number above 0. A part of a second counts as one. A
// whole number there is no time: files that carry other things on line 16
// (the door's own drop file names only lines 1, 14, 18 and 22) set none.
std::optional<std::uint64_t> own_seconds_left(const DropLines& lines) {
    const std::string_view line = lines.trimmed(SECONDS_LEFT_LINE);
    const std::size_t point = line.find('.');
    if (point == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view whole = line.substr(0, point);
    const std::string_view part = line.substr(point + 1);
    NumberForm seconds_form;
    seconds_form.most_digits = 12;
    NumberForm any_digits;
    any_digits.most_digits = std::numeric_limits<std::size_t>::max();
    const auto seconds = whole.empty() ? std::optional<std::int64_t>(0) : read_number(whole, seconds_form);
    if (!seconds || (!part.empty() && !read_number(part, any_digits)) || (whole.empty() && part.empty())) {
        return std::nullopt;
    }
    const auto total =
        static_cast<std::uint64_t>(*seconds) + (part.find_first_not_of('0') != std::string_view::npos ? 1 : 0);
    return total > 0 ? std::optional<std::uint64_t>(total) : std::nullopt;
}

// The door's own gate: the first character of line 14.
Gate own_gate(DosTextReader& text) {
    // Thirteen bounded reads, not thirteen lines: a line longer than the
    // limit takes two reads or more, and moves the character tested to an
    // earlier line. Hosts' files and the page's tests depend on exactly
    // this count.
    char scratch[GATE_READ_LIMIT] = {};
    for (int line = 1; line < GATE_LINE; ++line) {
        text.read_line(scratch, sizeof scratch);
    }
    const int first = text.get();
    if (text.failed()) {
        return Gate::Unreadable;  // a read error is no shorter file
    }
    return first == '0' ? Gate::Closed : Gate::Open;
}

}  // namespace

Gate take_drop_file(const std::string& path, std::optional<DropFormat> named_as, std::string* failure,
                    DropLines* lines_read) {
    auto file = platform().files->open(path);
    if (!file) {
        return Gate::Unreadable;
    }
    // A read or seek that failed: the file's own reason, for the sysop.
    const auto unreadable = [&](const std::string& error) {
        if (failure) {
            *failure = error;
        }
        return Gate::Unreadable;
    };
    // A file of no lines is no host's drop file: read as the door's own it
    // would open the gate and show record 0 of USER.LST, the sysop's.
    const std::optional<bool> empty = holds_no_lines(*file);
    if (!empty) {
        return unreadable(file->error());
    }
    if (*empty) {
        return Gate::Empty;
    }
    const auto gate = [] { return host.no_ansi ? Gate::Closed : Gate::Open; };
    // Another host's file is read whole, here, once: it carries the gate,
    // the caller's time and line, and every value of the page.
    const DropFormat by_name = named_as.value_or(format_by_name(path));
    if (by_name == DropFormat::BbsDev) {
        std::string text(BBSDEV_MAX_SIZE + 1, '\0');
        text.resize(file->read(text.data(), text.size()));
        if (!file->error().empty()) {
            return unreadable(file->error());
        }
        if (says_bbsdev_version(text)) {
            if (text.size() > BBSDEV_MAX_SIZE || !take_bbsdev_drop_file(text, platform().clock->utc_now())) {
                return Gate::Unreadable;
            }
            if (lines_read && (!file->seek(0) || !lines_read->read(*file))) {
                return unreadable(file->error());
            }
            return gate();
        }
    } else if (by_name != DropFormat::Own) {
        DropLines lines;
        if (!lines.read(*file)) {
            return unreadable(file->error());
        }
        if (const DropFormat format = recognise_drop_file(by_name, lines); format != DropFormat::Own) {
            take_other_drop_file(format, lines);
            host.byte_order_mark = lines.byte_order_mark();
            if (lines_read) {
                *lines_read = lines;
            }
            return gate();
        }
    }
    // The door's own: its gate, and the caller's time where its host
    // writes it.
    if (!file->seek(0)) {
        return unreadable(file->error());
    }
    DropLines lines;
    if (!lines.read(*file)) {
        return unreadable(file->error());
    }
    host.time_limit_seconds = own_seconds_left(lines);
    host.page_length = lines.whole_number(PAGE_LENGTH_LINE);  // for the sysop: no run reads it
    if (lines_read) {
        *lines_read = lines;
    }
    if (!file->seek(0)) {
        return unreadable(file->error());
    }
    DosTextReader text(std::move(file));
    const Gate own = own_gate(text);
    host.byte_order_mark = text.began_with_byte_order_mark();
    return own == Gate::Unreadable ? unreadable(text.error()) : own;
}

Gate check_drop_file(const std::string& path) {
    auto text = open_text(path);
    return text ? own_gate(*text) : Gate::Unreadable;
}

bool read_drop_file(const std::string& path, OwnDropSources* sources) {
    if (host.format != DropFormat::Own) {
        return true;  // taken whole at the gate
    }
    auto text = open_text(path);
    if (!text) {
        return false;
    }
    char number[USER_NUMBER_READ_LIMIT] = {};
    text->read_line(number, sizeof number);
    host.user_number = static_cast<std::int16_t>(static_cast<std::uint16_t>(decimal_value(number)));

    // Bounded reads into one buffer, each overwriting the last: where the
    // last one that stored anything began, and whether it stopped short.
    const auto read_into = [&](char* buffer, std::size_t size, int reads, LineSource& source) {
        for (int i = 0; i < reads; ++i) {
            const int line = text->line();
            const bool inside = text->inside_line();
            if (const std::size_t n = text->read_line(buffer, size); n > 0) {
                source = {line, inside, buffer[n - 1] != '\n' && n + 1 == size};
            }
        }
    };
    OwnDropSources found;
    read_into(host.data_directory, sizeof host.data_directory, DATA_DIRECTORY_LINE - 1, found.data_directory);
    drop_last_character(host.data_directory);
    read_into(host.system_name, sizeof host.system_name, SYSTEM_NAME_LINE - DATA_DIRECTORY_LINE, found.system_name);
    drop_last_character(host.system_name);
    if (sources) {
        *sources = found;
    }
    return !text->failed();
}

std::string why_unreadable(const std::string& path, const std::string& read_failure) {
    if (!read_failure.empty()) {
        return read_failure;
    }
    const std::string reason = platform().files->failure_reason(path);
    return reason.empty() ? "not a valid file of the format its name says" : reason;
}

CallerData read_caller_data(const std::string& path) {
    if (!read_drop_file(path)) {
        return CallerData::NoDropFile;
    }
    if (host.format == DropFormat::Own && !read_user_record()) {
        return CallerData::NoUserFile;
    }
    return CallerData::Read;
}

}  // namespace moxpeek
