#include "driver/run.hpp"

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "hostdata/drop_file.hpp"
#include "hostdata/host_data.hpp"
#include "hostdata/user_record.hpp"
#include "multitask/multitask.hpp"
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

// The caller's line from here on, where the drop file hands one over by
// its descriptor: raw bytes, or telnet spoken over them. False when the
// handed line cannot be used.
bool take_caller_line(std::unique_ptr<TelnetConsole>& telnet) {
    const CallerLine line = host.line;
    if (line.type == LineType::Standard) {
        return true;
    }
    LineOpener* lines = platform().lines;
    if (line.type == LineType::Unusable || !lines) {
        return false;
    }
    Console* raw =
        lines->open_line(line.type == LineType::Serial ? HandedLine::Serial : HandedLine::Socket, line.handle);
    if (!raw) {
        return false;
    }
    Platform p = platform();
    p.console = raw;
    if (line.type == LineType::Telnet) {
        telnet = std::make_unique<TelnetConsole>(*raw);
        p.console = telnet.get();
    }
    install_platform(p);
    return true;
}

int run_sequence(int argc, const char* const* argv, std::unique_ptr<TelnetConsole>& telnet) {
    if (argc < 2) {
        show_usage();
        return EXIT_USAGE_OR_GATE;
    }
    const std::string drop_file = argv[1];

    if (!check_drop_file(drop_file)) {
        return EXIT_USAGE_OR_GATE;
    }
    // The caller's time left, where the drop file gives it; none or zero sets no limit.
    if (const auto seconds = host.carried[TIME_LEFT].number; seconds && *seconds > 0) {
        set_time_limit(*seconds);
    }
    if (!take_caller_line(telnet)) {
        put_error("unable to use the caller's line");
        return EXIT_NO_DATA;
    }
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
    if (!show_screen_file(SCREEN_FILE_NAME)) {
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
