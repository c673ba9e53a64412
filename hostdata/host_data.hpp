// What the door knows about the caller, filled once from the host's files
// and only read afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostdata/page_places.hpp"
#include "platform/cp437.hpp"
#include "platform/platform.hpp"

namespace moxpeek {

inline constexpr std::size_t DATA_DIRECTORY_SIZE = 81;  // up to 79 characters and the NUL
inline constexpr std::size_t SYSTEM_NAME_SIZE = 51;     // up to 49 characters and the NUL
inline constexpr std::size_t USER_RECORD_SIZE = 1024;

// Which host's drop file the door was given.
enum class DropFormat {
    Own,        // the door's own: user number, gate, data directory, system name; USER.LST
    DoorSys,    // DOOR.SYS
    Door32Sys,  // DOOR32.SYS
    DorInfo,    // DORINFOn.DEF
    BbsDev,     // BBSDEV.DRP
};

// A line the drop file names for the caller, and when a run takes it. The
// readers give them in order; the driver takes the first whose condition
// holds (driver/caller_line.hpp). No candidates: standard input and output.
struct LineCandidate {
    enum class Kind {
        Standard,           // standard input and output
        Handed,             // the line at `handle`, of `type` (platform.hpp)
        EnvironmentSocket,  // the socket DOOR_SOCKET_FD names, raw (ViSiON/3)
        Unusable,           // a kind of line no platform opens (a modem, a websocket)
    };
    enum class When {
        Always,
        // Standard input is neither a terminal, a pipe nor a socket.
        StandardIsNoLine,
        // Standard input is a terminal, and `handle` (the socket a host may
        // relay to it) is no socket, or a TCP connection with the door or
        // its parent leading the session: a terminal made for the door.
        OnTheDoorsTerminal,
        // Standard input is a terminal.
        OnATerminal,
    };
    Kind kind = Kind::Standard;
    LineType type = LineType::Standard;  // Handed: Serial, Telnet or Raw
    int handle = -1;                     // -1 for a handle no descriptor can have
    When when = When::Always;
};

// The value of one place of the page, as its source gives it; the page
// writes it in its place's form (page_places.hpp). A place no source fills
// stays empty and gets nothing written.
struct PlaceValue {
    // A text as it is written (a name with its " #n", "<not forwarded>",
    // a number's place that a file fills with words, "sysop").
    std::optional<std::string> text;
    // A number, a rate, kilobytes; for a time, whole seconds.
    std::optional<std::uint64_t> number;
    // A time as USER.LST keeps it: seconds in single precision.
    std::optional<float> exact_seconds;
};

// The caller's twenty values, whatever file they came from.
using CallerRecord = std::array<PlaceValue, PLACE_COUNT>;

struct HostData {
    DropFormat format = DropFormat::Own;

    // The door's own drop file and USER.LST.
    std::int16_t user_number = 0;
    char data_directory[DATA_DIRECTORY_SIZE] = {};
    char system_name[SYSTEM_NAME_SIZE] = {};
    std::uint8_t user_record[USER_RECORD_SIZE] = {};

    // The page's values: decoded from USER.LST for the door's own file,
    // taken from other hosts' files, which carry them themselves.
    CallerRecord record;
    bool texts_are_utf8 = false;  // the record's texts are UTF-8, not code page 437
    bool no_ansi = false;         // the caller's terminal takes no ANSI: the gate closes
    std::vector<LineCandidate> lines;
    // The caller's time from the start of the run: no wait or write outlasts
    // it, and none at all is left when it is zero. Nothing: no limit.
    std::optional<std::uint64_t> time_limit_seconds;
    // The caller's page length on the board, where the file names it.
    std::optional<std::uint32_t> page_length;
    // The drop file began with a UTF-8 byte-order mark, read as if it did not.
    bool byte_order_mark = false;
    // The caller's character set, where the file names it.
    std::optional<Charset> charset;
    // The host's node the caller is on, where the file names it.
    std::optional<std::uint32_t> node;
};

// The program-wide copy.
extern HostData host;

}  // namespace moxpeek
