// What the door knows about the caller, filled once from the host's files
// and only read afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "hostdata/page_places.hpp"
#include "screen/terminal.hpp"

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

// Where the drop file says the caller is: standard input and output, or a
// descriptor the host hands over (DOOR32.SYS). Telnet lines are spoken as
// telnet; Raw ones (rlogin, or a host that speaks telnet for the door
// itself) carry bytes as they are.
enum class LineType { Standard, Serial, Telnet, Raw, Unusable };

struct CallerLine {
    LineType type = LineType::Standard;
    int handle = -1;  // Serial, Telnet, Raw; -1 for a handle no descriptor can have
    // DOOR32.SYS's local type: standard input and output, or the socket a
    // host names in its environment when standard input is no line at all.
    bool environment_socket = false;
    // A socket the file names that a terminal on standard input overrides
    // (DOOR32.SYS: hosts that start the door on a terminal relay it there).
    bool terminal_wins = false;
};

// A value a drop file carries for one place of the page: a text, a number,
// or both (a name and a number).
struct CarriedValue {
    std::optional<std::string> text;
    std::optional<std::uint64_t> number;
    bool present() const { return text || number; }
};

struct HostData {
    DropFormat format = DropFormat::Own;

    // The door's own drop file and USER.LST.
    std::int16_t user_number = 0;
    char data_directory[DATA_DIRECTORY_SIZE] = {};
    char system_name[SYSTEM_NAME_SIZE] = {};
    std::uint8_t user_record[USER_RECORD_SIZE] = {};

    // Other hosts' drop files, which carry the caller's values themselves.
    std::array<CarriedValue, PLACE_COUNT> carried;
    bool texts_are_utf8 = false;  // the carried texts are UTF-8, not code page 437
    bool no_ansi = false;         // the caller's terminal takes no ANSI: the gate closes
    CallerLine line;
    // The caller's time from the start of the run: no wait or write outlasts
    // it, and none at all is left when it is zero. Nothing: no limit.
    std::optional<std::uint64_t> time_limit_seconds;
    // The caller's character set, where the file names it.
    std::optional<Charset> charset;
};

// The program-wide copy.
extern HostData host;

}  // namespace moxpeek
