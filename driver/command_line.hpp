// The door's command line: options first, then the drop file; whatever
// follows the drop file is ignored. Without a drop file,
// the one BBSDEV_DRP names, if any.
#pragma once

#include <optional>
#include <string>

#include "driver/caller_line.hpp"
#include "hostdata/host_data.hpp"
#include "screen/terminal.hpp"

namespace moxpeek {

struct CommandLine {
    std::optional<std::string> drop_file;
    std::optional<Charset> charset;          // --charset=utf-8 or cp437: for files that name none
    std::optional<std::string> bad_charset;  // --charset= with a name the door does not know
    LineChoice line = LineChoice::ByRule;    // --line=stdio or --line=dropfile: the sysop settles it
    std::optional<std::string> bad_line;     // --line= with another word
    bool named_by_environment = false;       // the drop file is the BBSDEV.DRP that BBSDEV_DRP names
    std::optional<std::string> bad_option;   // an argument that begins with -- and is no option
    std::optional<std::string> system_name;  // --system=NAME: for drop files that carry none
    bool check = false;                      // --check: report on the installation, run no caller
    bool help = false;                       // --help
    bool version = false;                    // --version
};

// Only these exact options are options; another argument that begins with
// "--" is refused as one the door does not know, and the first other
// argument is the drop file's path.
CommandLine read_command_line(int argc, const char* const* argv);

// What is wrong with the options that a run cannot go on with: an unknown
// character set or kind of line, in words for the sysop and the caller.
std::optional<std::string> option_fault(const CommandLine& line);

// What the sysop's options give the caller's record once the drop file is
// read: the board's name (--system), in place of whatever the file says.
void take_sysop_values(const CommandLine& line);

// The format the command line says the drop file is, where its name may not.
inline std::optional<DropFormat> named_format(const CommandLine& line) {
    return line.named_by_environment ? std::optional<DropFormat>(DropFormat::BbsDev) : std::nullopt;
}

}  // namespace moxpeek
