// What the door says to a sysop at a shell, not to a caller: --help,
// --version, and --check, the report on an installation before any caller
// comes. Plain text with line feeds as they are; the caller's line is
// never touched.
#pragma once

#include <optional>
#include <string>

#include "driver/command_line.hpp"

namespace moxpeek {

struct SysopAnswer {
    std::string text;
    int status;
};

// The answer to --help, --version or --check; nothing for a caller's run.
std::optional<SysopAnswer> answer_sysop(const CommandLine& command_line);

// --check: reads the drop file, the user file and the screen file as a run
// would (writing nothing, asking no caller) and says which format, line,
// character set and values a run would take. Status 0 when nothing in the
// installation would fail (a caller's run would succeed, or the drop
// file's gate turns the caller away), 2 (with the cause) when something
// would.
SysopAnswer check_installation(const CommandLine& command_line);

}  // namespace moxpeek
