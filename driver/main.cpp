// moxPeek: shows a bulletin-board caller their own statistics.
// The host starts it with the path of its drop file.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "driver/check.hpp"
#include "driver/command_line.hpp"
#include "driver/run.hpp"
#include "platform/platform.hpp"
#include "platform/session.hpp"

int main(int argc, char** argv) {
    try {
        // The session owns what the door changes about its process and puts
        // it back once, when it goes out of scope: after the run, whatever
        // ended it.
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
    } catch (const std::bad_alloc&) {
        // Memory the run's own handling could not have: before the run (the
        // session's parts, the command line) or for a sysop's answer. The
        // session, unwound, has put back what it had changed. The line
        // ends are the caller's, as the run's own message has them.
        static const char text[] = "\r\ncannot allocate memory\r\n";
        (void)!std::fwrite(text, 1, sizeof text - 1, stdout);
        std::fflush(stdout);
        return moxpeek::EXIT_NO_DATA;
    }
}

// What std::terminate does: only a fault of the door's own (an exception
// that nothing caught) reaches it. The C++ library's own handler names the
// exception's type through a demangler, 40 KB of code that every run would
// map; this one says what happened in plain words and aborts, so the
// signal handling puts the terminal back and the host sees the abort.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    static const char text[] = "moxpeek: an exception left the door: terminate called\n";
    (void)!std::fwrite(text, 1, sizeof text - 1, stderr);
    std::abort();
}
}  // namespace __gnu_cxx
