#include "driver/caller_line.hpp"

#include <optional>

#include "hostdata/numbers.hpp"
#include "platform/platform.hpp"
#include "platform/telnet_line.hpp"

namespace moxpeek {

namespace {

constexpr const char* DOOR_SOCKET_VARIABLE = "DOOR_SOCKET_FD";

std::optional<std::uint32_t> digits_of(const std::optional<std::string>& text) {
    return text ? digits_alone(*text) : std::nullopt;
}

std::string descriptor(int handle) {
    return "descriptor " + std::to_string(handle);
}

std::string handed_line_words(const CallerLine& line) {
    switch (line.type) {
    case LineType::Serial:
        return "the serial line at " + descriptor(line.handle) + ", run in raw mode";
    case LineType::Telnet:
        return "the telnet connection at " + descriptor(line.handle) + ", spoken as telnet";
    case LineType::Raw:
        return "the connection at " + descriptor(line.handle) + ", its bytes as they are";
    case LineType::Standard:
    case LineType::Unusable:
        break;
    }
    return "";
}

const std::string STANDARD = "standard input and output (telnet commands dropped from what the caller types)";

}  // namespace

// - A terminal on standard input wins over a socket DOOR32.SYS names:
//   hosts that start their doors on a terminal (Mystic on Linux, Magicka)
//   relay that socket to the terminal themselves, and may leave it open in
//   the door. A serial line keeps to what the file says.
// - ViSiON/3 says "local" and starts its socket doors with standard input
//   and output on /dev/null and the caller on the socket DOOR_SOCKET_FD
//   names; the host speaks for the caller, so it is raw.
ChosenLine choose_caller_line() {
    const Platform& p = platform();
    const CallerLine named = host.line;
    const StandardInput standard = p.lines ? p.lines->standard_input() : StandardInput::Other;
    ChosenLine chosen{named, "", ""};
    if (named.terminal_wins && standard == StandardInput::Terminal) {
        chosen.line = CallerLine{};
        chosen.why = STANDARD + ": standard input is a terminal, which wins over the socket the drop file names";
        return chosen;
    }
    if (named.type == LineType::Standard) {
        chosen.why = STANDARD;
        const auto fd = named.environment_socket && standard == StandardInput::Other && p.environment
                            ? digits_of(p.environment->get(DOOR_SOCKET_VARIABLE))
                            : std::nullopt;
        if (fd && p.lines) {
            const CallerLine socket{LineType::Raw, static_cast<int>(*fd), true};
            if (const std::string refused = p.lines->refusal(LineType::Raw, *fd); refused.empty()) {
                chosen.line = socket;
                chosen.why = handed_line_words(socket) +
                             ": the drop file says local, standard input is no line, "
                             "and DOOR_SOCKET_FD names it";
            } else {
                chosen.why += " (DOOR_SOCKET_FD names no line: " + refused + ")";
            }
        }
        return chosen;
    }
    if (named.type == LineType::Unusable) {
        chosen.refusal = "a kind of line the door cannot use";
    } else if (!p.lines) {
        chosen.refusal = "this system hands over no lines";
    } else {
        chosen.refusal = p.lines->refusal(named.type, named.handle);
    }
    chosen.why = chosen.refusal.empty() ? handed_line_words(named) : "";
    return chosen;
}

std::unique_ptr<Console> open_caller_line(const ChosenLine& chosen, std::string& why) {
    if (!chosen.refusal.empty()) {
        why = chosen.refusal;
        return nullptr;
    }
    const Platform& p = platform();
    const CallerLine& line = chosen.line;
    if (line.type == LineType::Standard) {
        return std::make_unique<TelnetConsole>(*p.console, TelnetMode::InputOnly);
    }
    auto handed = p.lines ? p.lines->open_line(line.type, line.handle) : nullptr;
    if (!handed) {
        why = "the line could not be opened";
    }
    return handed;
}

}  // namespace moxpeek
