#include "screen/terminal.hpp"

#include <algorithm>
#include <charconv>
#include <exception>
#include <optional>
#include <string>

#include "platform/cp437.hpp"
#include "platform/platform.hpp"

namespace moxpeek {

namespace {

// The channel's state, program-wide as the channel is one for the run:
// begin_run (reset_terminal_channel) puts it back as a run starts it.
int frame_depth = 0;
Charset caller_charset = Charset::Cp437;
std::optional<std::uint64_t> time_limit_ms;  // on the monotonic clock
std::string held;                            // bytes written inside a frame, not yet sent
std::string sending;                         // held bytes on their way out (kept for its capacity)
void (*poll_release)() = nullptr;            // before each poll of a console that only polls

void emit_as_is(std::string_view bytes) {
    if (frame_depth > 0) {
        held.append(bytes);
    } else if (!bytes.empty()) {
        platform().console->send(bytes);
    }
}

bool has_upper_half(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// Bytes of the door's own, in code page 437, in the caller's character set.
void emit(std::string_view bytes) {
    if (caller_charset == Charset::Utf8 && has_upper_half(bytes)) {
        emit_as_is(cp437_to_utf8(bytes));
    } else {
        emit_as_is(bytes);
    }
}

void send_held() {
    if (!held.empty()) {
        sending.swap(held);
        held.clear();
        platform().console->send(sending);
        sending.clear();
    }
}

// "\x1b[<a>;<b><final>", or "\x1b[<a><final>" when b is negative.
void emit_sequence(int a, int b, char final) {
    char text[32] = "\x1b[";  // room for two numbers of up to 12 characters
    char* end = std::to_chars(text + 2, text + 14, a).ptr;
    if (b >= 0) {
        *end++ = ';';
        end = std::to_chars(end, end + 12, b).ptr;
    }
    *end++ = final;
    emit(std::string_view(text, static_cast<std::size_t>(end - text)));
}

}  // namespace

void set_charset(Charset charset) {
    caller_charset = charset;
}

namespace {

// `text` with each line feed as CR LF, handed to `out` a piece at a time.
template <typename Out>
void translate_line_ends(std::string_view text, Out out) {
    if (text.find('\n') == std::string_view::npos) {
        out(text);
        return;
    }
    // A large text (a screen file) is translated a piece at a time, so the
    // copy never costs more than one piece of memory.
    constexpr std::size_t PIECE = 64 * 1024;
    std::string translated;
    translated.reserve(std::min(text.size(), PIECE) + 1);
    for (char c : text) {
        if (c == '\n') {
            translated += '\r';
        }
        translated += c;
        if (translated.size() >= PIECE) {
            out(translated);
            translated.clear();
        }
    }
    out(translated);
}

}  // namespace

void put_text(std::string_view text) {
    translate_line_ends(text, emit);
}

void put_utf8_text(std::string_view text) {
    if (caller_charset == Charset::Utf8) {
        translate_line_ends(text, emit_as_is);
    } else {
        put_text(utf8_to_cp437(text));
    }
}

void put_dos_text(std::string_view text) {
    emit(text);
}

void put_char(char c) {
    put_text(std::string_view(&c, 1));
}

void put_error(std::string_view text) {
    std::string message = "\n## Error:  ";
    message.append(text);
    message += ". \n";
    put_text(message);
}

void goto_xy(int column, int row) {
    emit_sequence(row, column, 'H');
}

void cursor_left(int n) {
    emit_sequence(n, -1, 'D');
}

Frame::Frame() {
    ++frame_depth;
}

Frame::~Frame() noexcept(false) {
    // Only closes it: a frame ended by an exception leaves its bytes for
    // finish_output, since sending them could throw in turn.
    if (frame_depth > 0 && --frame_depth == 0 && std::uncaught_exceptions() == 0) {
        send_held();
    }
}

void finish_output() {
    frame_depth = 0;
    send_held();
    platform().console->flush();
}

void reset_terminal_channel() {
    frame_depth = 0;
    caller_charset = Charset::Cp437;
    held.clear();
    time_limit_ms.reset();
    poll_release = nullptr;
}

void set_poll_release(void (*release)()) {
    poll_release = release;
}

bool time_is_up() {
    return time_limit_ms && platform().clock->monotonic_ms() >= *time_limit_ms;
}

void set_time_limit(std::uint64_t seconds) {
    time_limit_ms = platform().clock->monotonic_ms() + seconds * 1000;
    platform().console->limit_writes(*time_limit_ms);
}

int read_key() {
    send_held();
    Console& console = *platform().console;
    if (!time_limit_ms) {
        return console.receive();
    }
    for (bool first = true;; first = false) {
        const std::uint64_t now = platform().clock->monotonic_ms();
        if (now >= *time_limit_ms) {
            return TIME_UP;
        }
        if (!console.waits_for_keys()) {
            // Every poll is a key read: under a multitasker the slice goes
            // back before each, not once for the whole wait.
            if (!first && poll_release) {
                poll_release();
            }
            if (console.peek_within(0) != NOTHING_WAITING) {
                return console.receive();
            }
            continue;
        }
        // Waits of at most a second, so the limit holds on any clock.
        const auto wait = static_cast<unsigned>(std::min<std::uint64_t>(*time_limit_ms - now, 1000));
        if (console.peek_within(wait) != NOTHING_WAITING) {
            return console.receive();
        }
    }
}

bool key_waiting() {
    send_held();
    if (time_is_up()) {
        return true;
    }
    int next = platform().console->peek_within(0);
    if (next == NOTHING_WAITING) {
        return false;
    }
    // A waiting Ctrl-C is the break, as the DOS status check took it.
    // Anything else stays for read_key; so does the end of input, which
    // counts as a key so that the wait ends instead of spinning.
    if (next == CTRL_C) {
        platform().console->receive();
        end_program(EXIT_BREAK);
    }
    return true;
}

void delay(unsigned ms) {
    send_held();
    Clock& clock = *platform().clock;
    if (time_limit_ms) {
        // No pause outlasts the caller's time: the wait it is part of ends
        // in the frame the time runs out in.
        const std::uint64_t now = clock.monotonic_ms();
        ms = now >= *time_limit_ms ? 0 : static_cast<unsigned>(std::min<std::uint64_t>(ms, *time_limit_ms - now));
    }
    if (ms > 0) {
        clock.sleep_ms(ms);
    }
}

}  // namespace moxpeek
