// moxPeek: shows a bulletin-board caller their own statistics.
// The host starts it with the path of its drop file.
#include "driver/run.hpp"
#include "platform/platform.hpp"
#include "posix/posix_platform.hpp"

int main(int argc, char** argv) {
    // The session owns what the door changes about its process and puts it
    // back once, when it goes out of scope: after the run, whatever ended it.
    moxpeek::posix::Session session;
    moxpeek::begin_run(session.platform());
    if (!session.failure().empty()) {
        return moxpeek::refuse_run(session.failure());
    }
    return moxpeek::run_door(argc, argv);
}
