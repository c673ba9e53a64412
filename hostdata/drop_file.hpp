// The host's drop file: a DOS text file of numbered lines about the caller.
// Line 1 is the user number, line 14 the gate, line 18 the data directory
// and line 22 the system's name.
#pragma once

#include <string>

namespace moxpeek {

// False when the gate is closed (line 14 begins with "0"). A drop file that
// cannot be opened ends the program with its message and EXIT_NO_DATA.
bool check_drop_file(const std::string& path);

// Reads the user number, data directory and system name into `host`.
// False when the file cannot be opened.
bool read_drop_file(const std::string& path);

}  // namespace moxpeek
