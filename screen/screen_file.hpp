// The operator's screen file: ANSI art copied to the caller whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace moxpeek {

inline constexpr const char* SCREEN_FILE_NAME = "MOXPEEK.ANS";

enum class ScreenFile { Shown, Unreadable, NoMemory };

// What ANSI editors append to the art they save, by default: a Ctrl-Z, an
// optional block of comments ("COMNT" and 64-byte lines) and a 128-byte
// record beginning "SAUCE00". None of it is art, and none of it is sent.
struct SauceRecord {
    std::string title, author, group;  // without their padding
    std::uint16_t width = 0;           // the art's columns; 0 where it says none
    bool ice_colours = false;          // TFlags bit 0: bright backgrounds where ESC[5m blinks
    std::uint64_t art_size = 0;        // the bytes before the Ctrl-Z, comments and record
};

// The file's record, when its last 128 bytes are one (line ends a text
// editor added after it aside); the file is left at its start either way.
std::optional<SauceRecord> read_sauce(ReadFile& file);

// Where the art ends: before a SAUCE record and what comes with it, or
// before a Ctrl-Z that nothing but line ends follows; the whole file
// otherwise. The file is left at its start.
struct ArtBounds {
    std::uint64_t size = 0;
    std::optional<SauceRecord> sauce;
    bool ends_with_ctrl_z = false;  // a Ctrl-Z and no record: not sent
};
ArtBounds art_bounds(ReadFile& file);

// Copies the file to the caller, line feeds as CR LF, a piece at a time:
// however large the file, the copy holds one piece of it in memory. The
// art is sent as art_bounds has it: a Ctrl-Z inside the art is sent.
// Writes nothing else: the driver reports a file that cannot be opened or
// read to its end (`failure`, when given, says why a read failed) or a
// buffer that cannot be had.
ScreenFile show_screen_file(const std::string& name, std::string* failure = nullptr);

// The same reading, the art as it would be sent handed to `send` a piece
// at a time (what --check draws), and where the art ends in `found`.
ScreenFile read_screen_file(const std::string& name, const std::function<void(std::string_view)>& send,
                            std::string* failure = nullptr, ArtBounds* found = nullptr);

// The most of the file held in memory at once.
inline constexpr std::size_t SCREEN_PIECE = 64 * 1024;

}  // namespace moxpeek
