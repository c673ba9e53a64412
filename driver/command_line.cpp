/*
 * Turns the arguments into a CommandLine and later applies what it holds. Parsing reports nothing
 * itself: a word it cannot use is kept in a bad_ field, and run_sequence turns that into a message
 * before it opens the drop file. The board's name waits in the CommandLine until the caller's data
 * has been read, then goes into the shared host record.
 */
#include "driver/command_line.hpp"

#include <string_view>

#include "hostdata/bbsdev_drop_file.hpp"
#include "hostdata/host_data.hpp"
#include "platform/dos_names.hpp"
#include "platform/platform.hpp"

namespace moxpeek {

namespace {

// True when `arg` is an option, noting it in `line`.
bool take_option(std::string_view arg, CommandLine& line) {
    // The prefixes include the equals sign, so a bare --charset matches none of them and ends up
    // in bad_option.
    constexpr std::string_view CHARSET = "--charset=";
    constexpr std::string_view LINE = "--line=";
    constexpr std::string_view SYSTEM = "--system=";
    if (arg == "--check") {
        line.check = true;
    } else if (arg == "--help") {
        line.help = true;
    } else if (arg == "--version") {
        line.version = true;
    } else if (arg.substr(0, CHARSET.size()) == CHARSET) {
        const std::string_view name = arg.substr(CHARSET.size());
        if (same_ignoring_case(name, "utf-8") || same_ignoring_case(name, "utf8")) {
            line.charset = Charset::Utf8;
        } else if (same_ignoring_case(name, "cp437") || same_ignoring_case(name, "ibm437")) {
            line.charset = Charset::Cp437;
        } else {
            // A later good --charset does not clear this, so option_fault still stops the run.
            line.bad_charset = std::string(name);
        }
    } else if (arg.substr(0, SYSTEM.size()) == SYSTEM) {
        line.system_name = std::string(arg.substr(SYSTEM.size()));
    } else if (arg.substr(0, LINE.size()) == LINE) {
        const std::string_view choice = arg.substr(LINE.size());
        // Matched by exact case, unlike the character set names: STDIO lands in bad_line.
        if (choice == "stdio") {
            line.line = LineChoice::Standard;
        } else if (choice == "dropfile") {
            line.line = LineChoice::DropFile;
        } else {
            line.bad_line = std::string(choice);
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine line;
    int at = 1;
    // Stops at the first argument that is no option, so in "--line=stdio A.SYS --check" the path
    // is A.SYS and --check is not seen.
    while (at < argc && take_option(argv[at], line)) {
        ++at;
    }
    if (at < argc && std::string_view(argv[at]).substr(0, 2) == "--") {
        line.bad_option = argv[at];  // no option of the door's, and no drop file's name
    } else if (at < argc) {
        line.drop_file = argv[at];
    } else if (Environment* environment = platform().environment) {
        // Reached only when no argument is left after the options; an empty variable counts as
        // unset.
        if (auto named = environment->get(BBSDEV_VARIABLE); named && !named->empty()) {
            line.drop_file = *named;
            line.named_by_environment = true;
        }
    }
    return line;
}

std::optional<std::string> option_fault(const CommandLine& line) {
    if (line.bad_charset) {
        return "unknown character set " + *line.bad_charset + " (utf-8 or cp437)";
    }
    if (line.bad_line) {
        return "unknown kind of line " + *line.bad_line + " (stdio or dropfile)";
    }
    return std::nullopt;
}

void take_sysop_values(const CommandLine& line) {
    // The sysop's own word wins over the file's: DOOR32.SYS names the
    // host's software there, not the board, and DOOR.SYS nothing at all.
    if (line.system_name) {
        PlaceValue& system = host.record[SYSTEM_NAME];
        // Clears the whole value first, so nothing the drop file set stays beside the new text.
        system = PlaceValue{};
        system.text = line.system_name->substr(0, room_at(SYSTEM_NAME));
    }
}

}  // namespace moxpeek
