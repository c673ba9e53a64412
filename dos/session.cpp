#include "platform/session.hpp"

#include <fcntl.h>
#include <go32.h>
#include <io.h>
#include <unistd.h>

#include "dos/dos_internal.hpp"

namespace moxpeek {

using namespace dos;

namespace {

constexpr short CHARACTER_DEVICE = 0x80;
constexpr short RAW = 0x20;

// A character device in cooked mode that the run puts into raw mode: its
// mode belongs to the device (the console), not to the door, and outlasts
// the door unless it is put back.
bool cooked_device(int handle) {
    const short info = _get_dev_info(handle);
    return info != -1 && (info & CHARACTER_DEVICE) != 0 && (info & RAW) == 0;
}

}  // namespace

// The system's words in the usage text, --help and --check.
const SystemWords DOS_WORDS = {
    .runs_on = "DOS",
    .host_line = "On a DOS host: moxpeek DROPFILE, run in the directory of MOXPEEK.ANS.",
    .help_ending =
        "Exit statuses: 0 done, 1 no drop file or the gate closed, 2 a file or line\n"
        "that cannot be used, 129 keys that could not be read, 130 Ctrl-C or\n"
        "Ctrl-Break in the key wait. Errors go to the caller. See MOXPEEK.TXT.\n",
    .default_screen = "the MOXPEEK.ANS in the door's zip",
    .handle = "handle",
    .terminal = "console",
    .made_for_door = nullptr,
    // An 80-column screen that wraps at once at column 80, where | MORE
    // pages lines but cannot narrow them.
    .report_columns = 79,
    .draws_code_page_437 = true,
};

struct Session::Parts {
    bool input_was_cooked = cooked_device(0);
    bool output_was_cooked = cooked_device(1);
    DjgppConsoleCalls console_calls;
    DosClock clock;
    DosConsole console{console_calls, clock};
    DosFileSystem files;
    RealModeDos dos;
    DosEnvironment environment;
};

Session::Session() {
    parts_ = std::make_unique<Parts>();
    // Binary handles: bytes as the door writes them (it makes its own CR
    // LF) and keys as they are typed; on the console, raw mode also keeps
    // DOS from acting on Ctrl-C, which the door reads as a key. Ctrl-Break
    // is counted by the library instead of raising a signal.
    setmode(0, O_BINARY);
    setmode(1, O_BINARY);
    _go32_want_ctrl_break(1);
    // No lines to hand over (DOS has no sockets) and no system log.
    platform_ = {&parts_->console, &parts_->clock,       &parts_->files, &parts_->dos,
                 nullptr,          &parts_->environment, nullptr,        &DOS_WORDS};
}

Session::~Session() {
    restore();
}

void Session::restore() {
    if (restored_ || !parts_) {
        return;
    }
    restored_ = true;
    if (parts_->input_was_cooked) {
        setmode(0, O_TEXT);
    }
    if (parts_->output_was_cooked) {
        setmode(1, O_TEXT);
    }
    _go32_want_ctrl_break(0);
}

bool print_plain(std::string_view text) {
    // A sysop at the DOS prompt: each line ends CR LF.
    const std::string out = with_crlf_line_ends(text);
    std::string_view rest(out);
    while (!rest.empty()) {
        const int n = ::write(1, rest.data(), rest.size());
        if (n <= 0) {
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace moxpeek
