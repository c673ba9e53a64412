// The drop files most hosts write for their doors: DOOR.SYS, DOOR32.SYS
// and DORINFOn.DEF. They carry the caller's values themselves; the door
// keeps no user file of theirs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostdata/host_data.hpp"
#include "platform/platform.hpp"

namespace moxpeek {

// A text file of lines ended by CR LF or LF alone, a Ctrl-Z ending it.
// Only the first MAX_LINES lines are kept, each cut to MAX_LINE_LENGTH
// bytes, and no more than the first MAX_BYTES bytes are read: no line is
// trusted to be short, nor a file to have lines at all.
class DropLines {
public:
    static constexpr std::size_t MAX_LINES = 64;
    static constexpr std::size_t MAX_LINE_LENGTH = 255;
    static constexpr std::size_t MAX_BYTES = 64 * 1024;

    // Reads from the file's current position to its end; false when a read
    // fails (what was read is then no file's lines).
    bool read(ReadFile& file);

    // True when the file began with a UTF-8 byte-order mark, which is
    // then no part of its first line.
    bool byte_order_mark() const { return byte_order_mark_; }
    // How many lines were read.
    std::size_t count() const { return lines_.size(); }
    // Line n, counted from 1; nothing when the file ends before it.
    const std::string* text(int n) const;
    // The line's leading decimal digits after blanks, as an unsigned 32-bit
    // value (larger ones stay at the largest); nothing without digits.
    std::optional<std::uint32_t> number(int n) const;
    // Digits alone, blanks around them aside (at most nine of them).
    std::optional<std::uint32_t> whole_number(int n) const;
    // True when the line holds a date as hosts write them: "01/01/90".
    bool is_date(int n) const;
    // An optional sign and digits, nothing else but blanks around them.
    std::optional<std::int64_t> integer(int n) const;
    // The line without the blanks around it; empty when it is missing.
    std::string_view trimmed(int n) const;
    // True when the line, blanks around it aside, begins with `prefix`, or
    // is `word`; case ignored.
    bool begins_with(int n, const char* prefix) const;
    bool is(int n, const char* word) const;

    // Puts an empty line in at line n, moving line n and those after it
    // one on: for a host that leaves one of a format's lines out.
    void insert_missing(int n);
    // Takes line n out, moving those after it one back: for a host that
    // wrote a line too many.
    void remove(int n);

private:
    std::vector<std::string> lines_;
    bool byte_order_mark_ = false;
};

// The format's name, for the sysop: "DOOR.SYS", "the door's own drop file".
const char* format_name(DropFormat format);

// The format a file's name says it may be in (case ignored): DOOR.SYS,
// DOOR32.SYS, DORINFO with one digit or letter and .DEF; Own for any other.
DropFormat format_by_name(const std::string& path);

// The format of a file named as `by_name` says, from its first lines: the
// other format only when its lines plainly are that format's, Own when not.
DropFormat recognise_drop_file(DropFormat by_name, const DropLines& lines);

// A DOOR.SYS as the format has it, where a host wrote a line less or a
// line more than it: the lines a run reads, and what was mended.
struct DoorSysRepair {
    DropLines lines;
    enum Kind { None, LineMissing, LineTooMany } kind;
    int line;  // the line put in empty, or the extra line taken out
};
DoorSysRepair repair_door_sys(const DropLines& lines);

// Takes the caller's values, the gate, the time left and the caller's line
// from a file of one of the other formats into `host`.
void take_other_drop_file(DropFormat format, const DropLines& lines);
// The same reading into `into` (a fresh HostData), the program's own left
// alone: for asking what a file would be read as.
void read_other_drop_file(DropFormat format, const DropLines& lines, HostData& into);

// Where a format keeps a place's value, for the sysop: "line 16", "USER.LST
// at 694"; empty words for a place the format has no value for.
struct PlaceSource {
    std::string words;
    int line = 0;  // the drop-file line it is read from, where it is one
};
PlaceSource place_source(DropFormat format, Place place);

}  // namespace moxpeek
