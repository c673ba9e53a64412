// moxPeek: shows a bulletin-board caller their own statistics.
// The host starts it with the path of its drop file.
#include "driver/check.hpp"
#include "driver/command_line.hpp"
#include "driver/run.hpp"
#include "platform/platform.hpp"
#include "platform/session.hpp"

int main(int argc, char** argv) {
    // The session owns what the door changes about its process and puts it
    // back once, when it goes out of scope: after the run, whatever ended it.
    moxpeek::Session session;
    moxpeek::begin_run(session.platform());
    // A sysop at a shell (--help, --version, --check): plain text, no caller.
    const moxpeek::CommandLine command_line = moxpeek::read_command_line(argc, argv);
    if (const auto answer = moxpeek::answer_sysop(command_line)) {
        return moxpeek::print_plain(answer->text) ? answer->status : moxpeek::EXIT_NO_DATA;
    }
    if (!session.failure().empty()) {
        return moxpeek::refuse_run(session.failure());
    }
    return moxpeek::run_door(command_line);
}
