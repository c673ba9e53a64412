// The operator's screen file: ANSI art copied to the caller whole.
#pragma once

#include <cstddef>
#include <string>

namespace moxpeek {

inline constexpr const char* SCREEN_FILE_NAME = "MOXPEEK.ANS";

enum class ScreenFile { Shown, Unreadable, NoMemory };

// Copies the file to the caller, line feeds as CR LF, a piece at a time:
// however large the file, the copy holds one piece of it in memory.
// Writes nothing else: the driver reports a file that cannot be opened or
// read to its end (`failure`, when given, says why a read failed) or a
// buffer that cannot be had.
ScreenFile show_screen_file(const std::string& name, std::string* failure = nullptr);

// The most of the file held in memory at once.
inline constexpr std::size_t SCREEN_PIECE = 64 * 1024;

}  // namespace moxpeek
