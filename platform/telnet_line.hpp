// The caller's line spoken as telnet (RFC 854), over a line that carries
// bytes unchanged. The host has negotiated the options already: the door
// only keeps to the protocol's framing and answers nothing.
//
// Out: every 0xFF (IAC) byte is doubled, and a CR not followed by LF in the
// same write leaves as CR NUL (the door's own line ends always leave as CR
// LF within one write). In: IAC IAC is one 0xFF byte; every other command,
// with its option byte where it has one, and every subnegotiation (IAC SB
// up to IAC SE) is dropped; CR NUL and CR LF are one CR.
#pragma once

#include <string>

#include "platform/platform.hpp"

namespace moxpeek {

class TelnetConsole final : public Console {
public:
    explicit TelnetConsole(Console& line) : line_(line) {}

    void send(std::string_view bytes) override;
    void flush() override { line_.flush(); }
    int receive() override;
    int peek() override;
    int peek_within(unsigned ms) override;

private:
    // Takes one byte from the line: a byte of the caller's, or
    // NOTHING_WAITING when it belongs to the protocol.
    int decode(unsigned char byte);
    // Decodes what the line has waiting (within `ms`, or without waiting
    // when `ms` is negative) until a byte of the caller's is the look-ahead.
    int fill(int ms);

    enum class State { Data, Command, Option, Subnegotiation, SubnegotiationCommand };

    Console& line_;
    State state_ = State::Data;
    bool after_cr_ = false;
    int lookahead_ = NOTHING_WAITING;
    std::string encoded_;
};

}  // namespace moxpeek
