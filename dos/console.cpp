#include "dos/dos_internal.hpp"

namespace moxpeek::dos {

namespace {

constexpr unsigned char CTRL_C = 0x03;

}  // namespace

DosConsole::DosConsole(ConsoleCalls& calls, Clock& clock)
    : calls_(calls), clock_(clock), device_input_(calls.is_device(0)), block_buffered_(!calls.is_device(1)) {}

void DosConsole::send(std::string_view bytes) {
    if (!block_buffered_) {
        write_out(bytes);
        return;
    }
    file_blocks_.add(bytes, [this](std::string_view block) { write_out(block); });
}

void DosConsole::flush() {
    file_blocks_.flush([this](std::string_view rest) { write_out(rest); });
}

void DosConsole::write_out(std::string_view bytes) {
    while (!bytes.empty()) {
        const int n = calls_.write(bytes.data(), static_cast<unsigned>(bytes.size()));
        if (n <= 0) {
            return;  // a device or disk that takes no more: the rest is lost, as DOS loses it
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A key read whole: one with no ASCII code (a function key, an arrow)
// comes as 00h (E0h for the grey keys of an enhanced keyboard) and then its
// scan code. Both are taken, and the key is its first byte, which no wait
// takes for an answer: read as two keys, Shift+F6 (00h 59h) would answer
// yes, and a key that ended the wait would leave its scan code to whoever
// reads next (the DOS prompt, the host's next menu).
int DosConsole::read_whole_key() {
    // 00h is always followed by its scan code. E0h is also a character of
    // its own (Alt+224, code page 437's alpha): a grey key's E0h has its
    // scan code beside it in the same BIOS key word, the character none.
    // The word tells, not whether another key is waiting: a key typed
    // after the alpha is a key of its own.
    const int word = calls_.next_key_word();
    const int key = calls_.read_key();
    if (key == 0x00 || (key == 0xe0 && word >= 0 && (word & 0xff) == 0xe0 && (word >> 8) != 0)) {
        calls_.read_key();
    }
    return key;
}

void DosConsole::poll_input() {
    if (pending_ != NOTHING_WAITING) {
        return;
    }
    if (!device_input_) {
        unsigned char c = 0;
        const int n = calls_.read(&c, 1);
        if (n < 0) {
            end_program(EXIT_HANGUP);  // a read that fails is a line gone: no answer, least of all a no
        }
        pending_ = n == 1 ? c : END_OF_INPUT;
        return;
    }
    // Ctrl-Break is counted by the library and arrives as the break key
    // Ctrl-C is. The BIOS empties the keyboard's buffer for it and leaves
    // a 0000h key there alone, which is taken with it: left, it would be
    // the next program's key.
    if (calls_.break_hit()) {
        pending_ = CTRL_C;
        if (calls_.key_waiting()) {
            read_whole_key();
        }
    } else if (calls_.key_waiting()) {
        pending_ = read_whole_key();
    }
}

int DosConsole::peek_within(unsigned ms) {
    poll_input();
    if (pending_ == NOTHING_WAITING && ms > 0) {
        const std::uint64_t until = clock_.monotonic_ms() + ms;
        while (pending_ == NOTHING_WAITING && clock_.monotonic_ms() < until) {
            poll_input();
        }
    }
    return pending_;
}

int DosConsole::receive() {
    poll_input();
    if (pending_ == NOTHING_WAITING && device_input_) {
        pending_ = read_whole_key();  // DOS waits for the key itself
    }
    while (pending_ == NOTHING_WAITING) {
        poll_input();
    }
    const int key = pending_;
    if (key != END_OF_INPUT) {
        pending_ = NOTHING_WAITING;
    }
    return key;
}

}  // namespace moxpeek::dos
