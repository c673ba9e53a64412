// The operator's screen file: ANSI art copied to the caller whole.
#pragma once

#include <string>

namespace moxpeek {

inline constexpr const char* SCREEN_FILE_NAME = "MOXPEEK.ANS";

// Copies the file to the caller, line feeds as CR LF. False when it cannot
// be opened or its buffer cannot be had (that one with its own message).
bool show_screen_file(const std::string& name);

}  // namespace moxpeek
