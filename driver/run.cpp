#include "driver/run.hpp"

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "driver/caller_line.hpp"
#include "driver/command_line.hpp"
#include "driver/version.hpp"
#include "hostdata/drop_file.hpp"
#include "hostdata/host_data.hpp"
#include "hostdata/user_record.hpp"
#include "multitask/multitask.hpp"
#include "platform/platform.hpp"
#include "platform/run_log.hpp"
#include "screen/prompt.hpp"
#include "screen/screen_file.hpp"
#include "screen/statistics.hpp"
#include "screen/terminal.hpp"

namespace moxpeek {

namespace {

// What a run that cannot have the memory it needs says, and logs.
constexpr const char* NO_MEMORY_TEXT = "\ncannot allocate memory\n";
constexpr const char* NO_MEMORY = "cannot allocate memory";

// The build date the usage text gives: the version 1.1 door's own, fixed.
constexpr const char* BUILD_DATE = "Jul 08 1995";

// Ends a run that cannot go on: `message` to the caller in the door's
// error form, and `message: reason` to the sysop.
int cannot_go_on(const std::string& message, const std::string& reason) {
    put_error(message);
    log_for_sysop(LogLevel::Error, message + ": " + reason);
    return EXIT_NO_DATA;
}

// Why a file the run needs did not open, in the system's words.
std::string why_not(const std::string& path) {
    const std::string reason = platform().files->failure_reason(path);
    return reason.empty() ? "no longer readable" : reason;
}

// `line` receives the caller's line once it is chosen; the run owns it.
int run_sequence(const CommandLine& command_line, std::unique_ptr<Console>& line) {
    if (const auto fault = option_fault(command_line)) {
        return cannot_go_on(*fault, "the door's command line");
    }
    if (command_line.bad_option) {
        put_error("unknown option " + *command_line.bad_option);
    }
    if (!command_line.drop_file || command_line.bad_option) {
        show_usage();
        return EXIT_USAGE_OR_GATE;
    }
    const std::string drop_file = *command_line.drop_file;

    std::string read_failure;
    switch (take_drop_file(drop_file, named_format(command_line), &read_failure)) {
    case Gate::Open:
        break;
    case Gate::Closed:
        return EXIT_USAGE_OR_GATE;
    case Gate::Unreadable:
        return cannot_go_on("unable to read data from " + drop_file, why_unreadable(drop_file, read_failure));
    case Gate::Empty:
        return cannot_go_on("unable to read data from " + drop_file, EMPTY_DROP_FILE);
    }
    set_logged_run(drop_file, host.node);
    std::string refused;
    line = open_caller_line(choose_caller_line(command_line.line), refused);
    if (!line) {
        return cannot_go_on("unable to use the caller's line", refused);
    }
    Platform with_line = platform();
    with_line.console = line.get();
    install_platform(with_line);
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

    switch (read_caller_data(drop_file)) {
    case CallerData::Read:
        take_sysop_values(command_line);
        break;
    case CallerData::NoDropFile:
        return cannot_go_on("unable to read data from " + drop_file, why_not(drop_file));
    case CallerData::NoUserFile:
        return cannot_go_on(std::string("unable to read data from ") + host.data_directory + "USER.LST",
                            why_not(user_file_names().front()));
    }

    put_text(CLEAR_SCREEN);
    read_failure.clear();
    if (const ScreenFile shown = show_screen_file(SCREEN_FILE_NAME, &read_failure); shown != ScreenFile::Shown) {
        if (shown == ScreenFile::NoMemory) {
            put_text(NO_MEMORY_TEXT);
        }
        return cannot_go_on(std::string("unable to display ") + SCREEN_FILE_NAME,
                            shown == ScreenFile::NoMemory ? NO_MEMORY
                            : read_failure.empty()        ? why_not(SCREEN_FILE_NAME)
                                                          : read_failure);
    }
    show_statistics();
    wait_for_key();

    put_text(CLEAR_SCREEN);
    return EXIT_DONE;
}

// A failure no part of the run expected: `reason` to the caller in the
// door's error form (or `shown` instead, where the door has words of its
// own) and in the system log, and the status of a run that could not go
// on.
int report_failure(const std::string& reason, std::string_view shown = {}) {
    log_for_sysop(LogLevel::Error, reason);
    try {
        if (shown.empty()) {
            put_error(reason);
        } else {
            put_text(shown);
        }
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    return EXIT_NO_DATA;
}

}  // namespace

int refuse_run(const std::string& reason) {
    int status = report_failure(reason);
    try {
        finish_output();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    return status;
}

void show_usage() {
    put_text(std::string("\n\n") + DOOR_VERSION + " \n");
    put_text("A door that shows callers their own statistics. \n");
    if (const SystemWords* words = platform().words) {
        put_text(std::string("Written for DOS bulletin-board hosts; this build runs on ") + words->runs_on + ". \n");
        put_text(std::string(words->host_line) + " \n");
    }
    put_text(std::string("Compiled under ") + TOOLCHAIN + " on " + BUILD_DATE + " \n");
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
    return run_door(read_command_line(argc, argv));
}

int run_door(const CommandLine& command_line) {
    set_logged_run(command_line.drop_file, std::nullopt);
    // The caller's line, owned by the run: it outlives the sequence, so
    // that finish_output still goes through it.
    std::unique_ptr<Console> line;
    const Platform before = platform();
    int status;
    try {
        status = run_sequence(command_line, line);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    } catch (const std::bad_alloc&) {
        status = report_failure(NO_MEMORY, NO_MEMORY_TEXT);
    } catch (const std::exception& failure) {
        status = report_failure(failure.what());
    }
    try {
        finish_output();
    } catch (const ProgramExit& exit) {
        // Output that never reached the caller fails even a good run.
        if (status == EXIT_DONE) {
            status = exit.status;
        }
    }
    install_platform(before);  // the caller's line ends with the run
    return status;
}

}  // namespace moxpeek
