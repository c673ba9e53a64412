#include "driver/run.hpp"

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "hostdata/bbsdev_drop_file.hpp"
#include "hostdata/drop_file.hpp"
#include "hostdata/host_data.hpp"
#include "hostdata/user_record.hpp"
#include "multitask/multitask.hpp"
#include "platform/dos_names.hpp"
#include "platform/platform.hpp"
#include "platform/telnet_line.hpp"
#include "screen/prompt.hpp"
#include "screen/screen_file.hpp"
#include "screen/statistics.hpp"
#include "screen/terminal.hpp"

#ifndef MOXPEEK_TOOLCHAIN
#define MOXPEEK_TOOLCHAIN "a C++20 compiler"
#endif

namespace moxpeek {

namespace {

// The date of the original build, kept as the version's own.
constexpr const char* BUILD_DATE = "Jul 08 1995";

// A descriptor number as a host writes it in the environment: digits alone.
std::optional<int> descriptor_in(const std::optional<std::string>& text) {
    if (!text || text->empty() || text->size() > 9 || text->find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoi(*text);
}

// Where the caller is, from what the drop file names and what standard
// input is.
//  - A terminal on standard input wins over a socket the file names:
//    hosts that start their doors on a terminal (Mystic on Linux, Magicka)
//    relay that socket to the terminal themselves, and may leave it open
//    in the door. A serial line keeps to what the file says.
//  - ViSiON/3 says "local" and starts its socket doors with standard input
//    and output on /dev/null and the caller on a socket named in
//    DOOR_SOCKET_FD; the host speaks for the caller, so it is raw.
CallerLine caller_line_to_take(CallerLine named, LineOpener* lines, Environment* environment) {
    const StandardInput standard = lines ? lines->standard_input() : StandardInput::Other;
    if (named.terminal_wins && standard == StandardInput::Terminal) {
        return CallerLine{};
    }
    if (named.type == LineType::Standard && named.environment_socket && standard == StandardInput::Other &&
        environment) {
        if (const auto fd = descriptor_in(environment->get("DOOR_SOCKET_FD"))) {
            return CallerLine{LineType::Raw, *fd, true};
        }
    }
    return named;
}

// The caller's line from here on: standard input and output, with telnet
// commands dropped from the input, or a line handed over by its descriptor,
// raw or spoken as telnet. False when the handed line cannot be used.
bool take_caller_line(std::unique_ptr<TelnetConsole>& telnet) {
    Platform p = platform();
    LineOpener* lines = p.lines;
    const CallerLine line = caller_line_to_take(host.line, lines, p.environment);
    Console* console = p.console;
    TelnetMode mode = TelnetMode::InputOnly;
    if (line.type != LineType::Standard) {
        if (line.type == LineType::Unusable || !lines) {
            return false;
        }
        const HandedLine kind = line.type == LineType::Serial ? HandedLine::Serial : HandedLine::Socket;
        Console* handed = lines->open_line(kind, line.handle);
        if (!handed && line.environment_socket) {
            return true;  // the environment named no line the door can use: standard input and output stay
        }
        if (!handed) {
            return false;
        }
        console = handed;
        mode = TelnetMode::BothWays;
    }
    if (line.type == LineType::Standard || line.type == LineType::Telnet) {
        telnet = std::make_unique<TelnetConsole>(*console, mode);
        console = telnet.get();
    }
    p.console = console;
    install_platform(p);
    return true;
}

// The command line: options first, then the drop file; what follows it
// is ignored. Without a drop file, the one BBSDEV_DRP names, if any.
struct CommandLine {
    std::optional<std::string> drop_file;
    std::optional<Charset> charset;  // --charset=: for files that name none
    std::optional<std::string> bad_charset;
};

CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine line;
    constexpr std::string_view CHARSET = "--charset=";
    int at = 1;
    for (; at < argc; ++at) {
        const std::string_view arg = argv[at];
        if (arg.substr(0, CHARSET.size()) != CHARSET) {
            break;
        }
        const std::string_view name = arg.substr(CHARSET.size());
        if (same_ignoring_case(name, "utf-8") || same_ignoring_case(name, "utf8")) {
            line.charset = Charset::Utf8;
        } else if (same_ignoring_case(name, "cp437") || same_ignoring_case(name, "ibm437")) {
            line.charset = Charset::Cp437;
        } else {
            line.bad_charset = std::string(name);
        }
    }
    if (at < argc) {
        line.drop_file = argv[at];
    } else if (Environment* environment = platform().environment) {
        if (auto named = environment->get(BBSDEV_VARIABLE); named && !named->empty()) {
            line.drop_file = *named;
        }
    }
    return line;
}

int run_sequence(int argc, const char* const* argv, std::unique_ptr<TelnetConsole>& telnet) {
    const CommandLine command_line = read_command_line(argc, argv);
    if (command_line.bad_charset) {
        put_error("unknown character set " + *command_line.bad_charset + " (utf-8 or cp437)");
        return EXIT_NO_DATA;
    }
    if (!command_line.drop_file) {
        show_usage();
        return EXIT_USAGE_OR_GATE;
    }
    const std::string drop_file = *command_line.drop_file;

    switch (check_drop_file(drop_file)) {
    case Gate::Open:
        break;
    case Gate::Closed:
        return EXIT_USAGE_OR_GATE;
    case Gate::Unreadable:
        put_error("unable to read data from " + drop_file);
        return EXIT_NO_DATA;
    }
    if (!take_caller_line(telnet)) {
        put_error("unable to use the caller's line");
        return EXIT_NO_DATA;
    }
    if (host.time_limit_seconds) {
        set_time_limit(*host.time_limit_seconds);
    }
    // The file's word on the caller's character set, else the sysop's.
    set_charset(host.charset.value_or(command_line.charset.value_or(Charset::Cp437)));
    detect_multitaskers();

    put_text(PROMPT_TEXT);
    if (!ask_yes_no()) {
        put_text("\n\n");
        return EXIT_DONE;
    }

    if (!read_drop_file(drop_file)) {
        put_error("unable to read data from " + drop_file);
        return EXIT_NO_DATA;
    }
    // Other hosts' drop files carry the caller's values themselves.
    if (host.format == DropFormat::Own && !read_user_record()) {
        put_error(std::string("unable to read data from ") + host.data_directory + "USER.LST");
        return EXIT_NO_DATA;
    }

    put_text(CLEAR_SCREEN);
    if (const ScreenFile shown = show_screen_file(SCREEN_FILE_NAME); shown != ScreenFile::Shown) {
        if (shown == ScreenFile::NoMemory) {
            put_text("\ncannot allocate memory\n");
        }
        put_error(std::string("unable to display ") + SCREEN_FILE_NAME);
        return EXIT_NO_DATA;
    }
    show_statistics();
    wait_for_key();

    put_text(CLEAR_SCREEN);
    return EXIT_DONE;
}

// A failure no part of the run expected: its message in the door's error
// form, and the status of a run that could not go on.
int report_failure(const std::string& message) {
    try {
        put_text(message);
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    return EXIT_NO_DATA;
}

}  // namespace

int refuse_run(const std::string& reason) {
    int status = report_failure("\n## Error:  " + reason + ". \n");
    try {
        finish_output();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    return status;
}

void show_usage() {
    put_text("\n\nmoxPeek v1.1 \n");
    put_text("A door that shows callers their own statistics. \n");
    put_text("Written for DOS bulletin-board hosts; this build runs on POSIX systems. \n");
    put_text("On a POSIX host: moxpeek DROPFILE, run in the directory of MOXPEEK.ANS. \n");
    put_text(std::string("Compiled under ") + MOXPEEK_TOOLCHAIN + " on " + BUILD_DATE + " \n");
    put_text("Syntax as a logon event or chain is: \n");
    put_text("    MOXPEEK %1 \n");
}

void begin_run(const Platform& p) {
    host = HostData{};
    multitasker_flags = 0;
    reset_terminal_channel();
    install_platform(p);
}

int run_door(int argc, const char* const* argv) {
    // A line handed over by the host and spoken as telnet; it outlives the
    // run's own end, so that finish_output still goes through it.
    std::unique_ptr<TelnetConsole> telnet;
    const Platform before = platform();
    int status;
    try {
        status = run_sequence(argc, argv, telnet);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    } catch (const std::bad_alloc&) {
        status = report_failure("\ncannot allocate memory\n");
    } catch (const std::exception& failure) {
        status = report_failure("\n## Error:  " + std::string(failure.what()) + ". \n");
    }
    try {
        finish_output();
    } catch (const ProgramExit& exit) {
        // Output that never reached the caller fails even a good run.
        if (status == EXIT_DONE) {
            status = exit.status;
        }
    }
    install_platform(before);  // the handed line, and its telnet, end with the run
    return status;
}

}  // namespace moxpeek
