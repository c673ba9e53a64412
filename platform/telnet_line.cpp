#include "platform/telnet_line.hpp"

namespace moxpeek {

namespace {

constexpr unsigned char IAC = 255;
constexpr unsigned char SB = 250;                // subnegotiation begins
constexpr unsigned char SE = 240;                // subnegotiation ends
// The four are consecutive, 251 to 254, so decode tests them as a range.
constexpr unsigned char WILL = 251, DONT = 254;  // WILL, WONT, DO, DONT carry an option byte

}  // namespace

void TelnetConsole::send(std::string_view bytes) {
    if (mode_ == TelnetMode::InputOnly || bytes.find_first_of("\r\xff") == std::string_view::npos) {
        line_.send(bytes);
        return;
    }
    // Byte by byte through a pointer: only an IAC or a CR adds a byte. A
    // page of nothing but IAC bytes (the worst case) costs no more than a
    // plain one.
    encoded_.resize(bytes.size() * 2);
    // Twice the input is the most it can grow. "A\r\xff" leaves as A, CR, NUL, 0xFF, 0xFF, while a
    // CR before LF gets no NUL.
    char* out = encoded_.data();
    const char* const end = bytes.data() + bytes.size();
    for (const char* in = bytes.data(); in < end; ++in) {
        const char c = *in;
        *out++ = c;
        if (c == '\xff') {
            *out++ = '\xff';
        } else if (c == '\r' && (in + 1 == end || in[1] != '\n')) {
            *out++ = '\0';
        }
    }
    encoded_.resize(static_cast<std::size_t>(out - encoded_.data()));
    line_.send(encoded_);
}

int TelnetConsole::decode(unsigned char byte) {
    switch (state_) {
    case State::Data:
        if (byte == IAC) {
            state_ = State::Command;
            return NOTHING_WAITING;
        }
        if (after_cr_ && (byte == '\0' || byte == '\n')) {
            after_cr_ = false;
            return NOTHING_WAITING;
        }
        after_cr_ = byte == '\r' && mode_ == TelnetMode::BothWays;
        return byte;
    case State::Command:
        after_cr_ = false;
        if (byte == IAC) {
            state_ = State::Data;
            return IAC;  // a 0xFF byte of the caller's
        }
        if (byte < SE) {
            // No telnet command: the 0xFF was the caller's, and so is this.
            state_ = State::Data;
            pending_ = byte;
            return IAC;
        }
        state_ = byte == SB ? State::Subnegotiation : byte >= WILL && byte <= DONT ? State::Option : State::Data;
        subnegotiated_ = 0;
        return NOTHING_WAITING;
    case State::Option:
        state_ = State::Data;
        return NOTHING_WAITING;
    case State::Subnegotiation:
    case State::SubnegotiationCommand:
        // A subnegotiation ends at IAC SE, or at the bound no real one
        // reaches: two bytes of a line that is no telnet line never hold
        // the caller's keys for longer.
        if (++subnegotiated_ > MAX_SUBNEGOTIATION) {
            state_ = State::Data;
            return decode(byte);
        }
        if (state_ == State::SubnegotiationCommand) {
            state_ = byte == SE ? State::Data : State::Subnegotiation;
        } else if (byte == IAC) {
            state_ = State::SubnegotiationCommand;
        }
        return NOTHING_WAITING;
    }
    return NOTHING_WAITING;
}

bool TelnetConsole::take_pending() {
    if (lookahead_ == NOTHING_WAITING && pending_ != NOTHING_WAITING) {
        lookahead_ = pending_;
        pending_ = NOTHING_WAITING;
    }
    return lookahead_ != NOTHING_WAITING;
}

bool TelnetConsole::in_subnegotiation() const {
    return state_ == State::Subnegotiation || state_ == State::SubnegotiationCommand;
}

void TelnetConsole::end_unfinished_subnegotiation() {
    // A subnegotiation comes in one piece, in one write of the host's: one
    // whose rest is not waiting with it is none, and what the caller types
    // next is theirs.
    if (in_subnegotiation()) {
        state_ = State::Data;
    }
}

int TelnetConsole::fill(unsigned ms) {
    unsigned wait = ms;
    for (std::size_t decoded = 0; !take_pending(); ++decoded) {
        if (decoded == MAX_DECODED) {
            return NOTHING_WAITING;
        }
        const int next = line_.peek_within(wait);
        if (next == NOTHING_WAITING) {
            end_unfinished_subnegotiation();
        }
        if (next < 0) {
            return next;  // nothing waiting, or the end of input
        }
        wait = 0;
        line_.receive();
        lookahead_ = decode(static_cast<unsigned char>(next));
    }
    return lookahead_;
}

int TelnetConsole::peek_within(unsigned ms) {
    return fill(ms);
}

std::unique_ptr<Console> spoken_as(LineType type, std::unique_ptr<Console> line) {
    if (type == LineType::Telnet && line) {
        return std::make_unique<TelnetConsole>(std::move(line));
    }
    return line;
}

int TelnetConsole::receive() {
    while (!take_pending()) {
        if (in_subnegotiation() && line_.peek_within(0) == NOTHING_WAITING) {
            end_unfinished_subnegotiation();
        }
        const int next = line_.receive();
        if (next < 0) {
            return next;
        }
        lookahead_ = decode(static_cast<unsigned char>(next));
    }
    const int byte = lookahead_;
    lookahead_ = NOTHING_WAITING;
    return byte;
}

}  // namespace moxpeek
