// moxPeek: shows a bulletin-board caller their own statistics.
// The host starts it with the path of its drop file.
#include "driver/run.hpp"
#include "platform/platform.hpp"
#include "posix/posix_platform.hpp"

int main(int argc, char** argv) {
    moxpeek::posix::Session session;
    moxpeek::install_platform(session.platform());
    int status;
    try {
        status = moxpeek::run_door(argc, argv);
    } catch (...) {
        session.restore();
        throw;
    }
    session.restore();
    return status;
}
