// The caller's line spoken as telnet (RFC 854), over a line that carries
// bytes unchanged. The host has negotiated the options already: the door
// only keeps to the protocol's framing and answers nothing.
//
// Out: every 0xFF (IAC) byte is doubled, and a CR not followed by LF in the
// same write leaves as CR NUL (the door's own line ends always leave as CR
// LF within one write). In: IAC IAC is one 0xFF byte; IAC and a byte that
// is no command (below SE) are two bytes of the caller's; every other
// command, with its option byte where it has one, and every subnegotiation
// (IAC SB up to IAC SE, as far as its bytes are waiting together, at most
// MAX_SUBNEGOTIATION of them) is dropped; CR NUL and CR LF are one CR.
//
// Input only: the same commands dropped from the input, and nothing else
// changed either way. Standard input gets this: hosts that bridge a
// terminal to the caller's telnet connection without a telnet filter of
// their own pass the caller's window-size reports and option requests in
// among the keys.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace moxpeek {

enum class TelnetMode { BothWays, InputOnly };

class TelnetConsole final : public Console {
public:
    // Over a line someone else owns.
    explicit TelnetConsole(Console& line, TelnetMode mode = TelnetMode::BothWays) : line_(line), mode_(mode) {}
    // Over a line it owns from now on.
    explicit TelnetConsole(std::unique_ptr<Console> line, TelnetMode mode = TelnetMode::BothWays)
        : owned_(std::move(line)), line_(*owned_), mode_(mode) {}

    void send(std::string_view bytes) override;
    void flush() override { line_.flush(); }
    void limit_writes(std::uint64_t deadline_ms) override { line_.limit_writes(deadline_ms); }
    bool waits_for_keys() const override { return line_.waits_for_keys(); }
    int receive() override;
    // Waits for the line at most once, `ms` at most: protocol bytes that
    // come in the meantime neither restart the wait nor make it longer.
    int peek_within(unsigned ms) override;

    // The most bytes one peek decodes before it says nothing is waiting, so
    // that a flood of protocol bytes cannot hold a wait that has a clock to
    // watch.
    static constexpr std::size_t MAX_DECODED = 1 << 20;
    // The longest subnegotiation taken as one: far past the window sizes,
    // terminal types and environments hosts send, and short enough that a
    // caller's keys after a stray IAC SB get through.
    static constexpr std::size_t MAX_SUBNEGOTIATION = 512;

private:
    // Takes one byte from the line: a byte of the caller's, or
    // NOTHING_WAITING when it belongs to the protocol.
    int decode(unsigned char byte);
    // Decodes what the line has (waiting once, up to `ms`) until a byte of
    // the caller's is the look-ahead.
    int fill(unsigned ms);
    // Moves a byte decoded ahead into the look-ahead; true when one is there.
    bool take_pending();
    bool in_subnegotiation() const;
    // Nothing more is waiting: a subnegotiation under way is over.
    void end_unfinished_subnegotiation();

    enum class State { Data, Command, Option, Subnegotiation, SubnegotiationCommand };

    std::unique_ptr<Console> owned_;
    Console& line_;
    TelnetMode mode_;
    State state_ = State::Data;
    bool after_cr_ = false;
    int lookahead_ = NOTHING_WAITING;
    int pending_ = NOTHING_WAITING;  // the caller's byte after a 0xFF that began no command
    std::size_t subnegotiated_ = 0;
    std::string encoded_;
};

// A handed line as its type speaks: telnet over a Telnet line, the line
// itself otherwise.
std::unique_ptr<Console> spoken_as(LineType type, std::unique_ptr<Console> line);

}  // namespace moxpeek
