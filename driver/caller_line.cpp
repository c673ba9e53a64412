#include "driver/caller_line.hpp"

#include <limits>
#include <optional>

#include "hostdata/numbers.hpp"
#include "platform/platform.hpp"
#include "platform/telnet_line.hpp"

namespace moxpeek {

namespace {

using Kind = LineCandidate::Kind;
using When = LineCandidate::When;

constexpr const char* DOOR_SOCKET_VARIABLE = "DOOR_SOCKET_FD";

std::string descriptor(int handle) {
    return "descriptor " + std::to_string(handle);
}

std::string handed_line_words(const LineCandidate& line) {
    switch (line.type) {
    case LineType::Serial:
        return "the serial line at " + descriptor(line.handle) + ", run in raw mode";
    case LineType::Telnet:
        return "the telnet connection at " + descriptor(line.handle) + ", spoken as telnet";
    case LineType::Raw:
        return "the connection at " + descriptor(line.handle) + ", its bytes as they are";
    case LineType::Standard:
        break;
    }
    return "";
}

// Plain text, not a std::string: nothing that allocates is made before
// main, where a failed allocation could not be reported.
constexpr const char* STANDARD = "standard input and output (telnet commands dropped from what the caller types)";

// The candidates of the drop file's line, standard input and output when
// it names none.
std::vector<LineCandidate> candidates() {
    return host.lines.empty() ? std::vector<LineCandidate>{LineCandidate{}} : host.lines;
}

// Why a terminal on standard input is the caller's rather than the socket
// `handle`, or nothing when it is not (see When::OnTheDoorsTerminal).
// - Mystic on Linux and Magicka (stdio = true) start the door, or a script
//   that runs it, on a terminal of their own making that they relay the
//   caller's TCP socket to, and may leave that socket open in the door.
// - MaximusNG's xtern_run closes its socket for the door: the terminal.
// - Magicka (stdio = false) runs the door with its own standard input and
//   output (the sysop's terminal, where nobody reads) and the caller's TCP
//   socket named; MaximusNG's xtern_door32 names the Unix socket to its
//   telnet front end, on the terminal that front end only watches.
std::optional<std::string> the_doors_terminal(LineOpener& lines, int handle) {
    switch (lines.handle_kind(handle)) {
    case HandleKind::None:
        return "standard input is a terminal, and the drop file's " + descriptor(handle) +
               " is no socket (the host closed it for the door)";
    case HandleKind::TcpConnection:
        if (lines.session_made_for_door()) {
            return std::string(
                "standard input is a terminal made for the door (it or its parent leads the "
                "session), which the host relays the drop file's socket to");
        }
        return std::nullopt;
    case HandleKind::OtherSocket:
        break;
    }
    return std::nullopt;
}

// The socket DOOR_SOCKET_FD names, raw: the host speaks for the caller. A
// variable that names no such socket is a line the door cannot use.
ChosenLine environment_socket(const Platform& p, const std::string& text) {
    ChosenLine chosen;
    const auto fd = digits_alone(text);
    if (!fd || *fd > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        chosen.refusal = std::string(DOOR_SOCKET_VARIABLE) + " is no descriptor number";
        return chosen;
    }
    const LineCandidate socket{Kind::Handed, LineType::Raw, static_cast<int>(*fd)};
    if (const std::string refused = p.lines->refusal(socket.type, socket.handle); !refused.empty()) {
        chosen.refusal = std::string(DOOR_SOCKET_VARIABLE) + " names no line: " + refused;
        return chosen;
    }
    chosen.line = socket;
    chosen.why = handed_line_words(socket) +
                 ": the drop file says local, standard input is no line, and DOOR_SOCKET_FD names it";
    return chosen;
}

// The candidate taken, as the run would have it.
ChosenLine taken(const Platform& p, const LineCandidate& line, std::string why) {
    switch (line.kind) {
    case Kind::Standard:
        return {LineCandidate{}, why.empty() ? STANDARD : STANDARD + (": " + why), "", ""};
    case Kind::Unusable:
        return {line, "", "a kind of line the door cannot use", ""};
    case Kind::Handed:
    case Kind::EnvironmentSocket:
        break;
    }
    std::string refused = p.lines ? p.lines->refusal(line.type, line.handle) : "this system hands over no lines";
    return {line, refused.empty() ? handed_line_words(line) : "", refused, ""};
}

}  // namespace

ChosenLine choose_caller_line(LineChoice choice) {
    const Platform& p = platform();
    if (choice == LineChoice::Standard) {
        return taken(p, LineCandidate{}, "--line=stdio");
    }
    const StandardInput standard = p.lines ? p.lines->standard_input() : StandardInput::Other;
    for (const LineCandidate& line : candidates()) {
        switch (line.when) {
        case When::Always:
            return taken(p, line, "");
        case When::StandardIsNoLine:
            if (standard == StandardInput::Other && p.lines && p.environment) {
                if (const auto text = p.environment->get(DOOR_SOCKET_VARIABLE)) {
                    return environment_socket(p, *text);
                }
            }
            break;
        case When::OnTheDoorsTerminal:
            if (choice == LineChoice::ByRule && standard == StandardInput::Terminal && p.lines) {
                if (const auto why = the_doors_terminal(*p.lines, line.handle)) {
                    return taken(p, line, *why);
                }
            }
            break;
        case When::OnATerminal:
            if (choice == LineChoice::ByRule && standard == StandardInput::Terminal) {
                return taken(p, line,
                             "standard input is a terminal, which wins over a line of a kind the door cannot use");
            }
            break;
        }
    }
    return taken(p, LineCandidate{}, "");
}

ChosenLine describe_caller_line(LineChoice choice) {
    if (choice == LineChoice::Standard) {
        return {LineCandidate{}, std::string("The caller is on ") + STANDARD + ": --line=stdio.", "", ""};
    }
    // The starts that take another line before the drop file's own:
    // standard input and output (which any such start can use), or the
    // socket DOOR_SOCKET_FD names (which must be the caller's).
    struct Exception {
        std::string start;
        bool standard;
    };
    std::vector<Exception> exceptions;
    for (const LineCandidate& line : candidates()) {
        if (line.when != When::Always && choice == LineChoice::DropFile) {
            continue;
        }
        switch (line.when) {
        case When::StandardIsNoLine:
            exceptions.push_back({"with standard input neither a terminal, a pipe nor a socket", false});
            continue;
        case When::OnTheDoorsTerminal:
            exceptions.push_back(
                {"on a terminal the host made for the door (the door or its parent leading the "
                 "session), with a TCP connection or nothing open at " +
                     descriptor(line.handle),
                 true});
            continue;
        case When::OnATerminal:
            exceptions.push_back({"on a terminal", true});
            continue;
        case When::Always:
            break;
        }
        std::string why, good_starts;
        bool needs_variable = false;
        for (const Exception& e : exceptions) {
            why += "\nStarted " + e.start + ", a run takes " +
                   (e.standard ? "standard input and output" : "the socket DOOR_SOCKET_FD names, raw") + " instead.";
            if (e.standard) {
                good_starts += (good_starts.empty() ? "" : " or ") + e.start;
            } else {
                needs_variable = true;
            }
        }
        const std::string started = good_starts.empty() ? "" : "A run started " + good_starts + " would succeed; ";
        if (line.kind == Kind::Standard) {
            ChosenLine chosen{line, std::string("The caller is on ") + STANDARD + "." + why, "", ""};
            if (needs_variable) {
                chosen.verdict =
                    "A run started on a terminal, a pipe or a socket would succeed; started otherwise, "
                    "DOOR_SOCKET_FD must name the caller's socket or the run fails (status 2).";
            }
            return chosen;
        }
        const char* cannot = line.kind == Kind::Unusable ? "a kind of line the door cannot use"
                             : line.handle < 0           ? "no descriptor the host can have handed over"
                                                         : nullptr;
        if (cannot) {
            if (good_starts.empty()) {
                return {line, "", cannot, ""};
            }
            return {line, std::string("The drop file names ") + cannot + "." + why, "",
                    started + "started otherwise, the run fails (status 2): the drop file names " + cannot + "."};
        }
        const std::string at = descriptor(line.handle);
        return {line, "The drop file names " + handed_line_words(line) + "." + why, "",
                (started.empty() ? "A run would succeed when " + at + " is the caller's connection; otherwise "
                                 : started + "started otherwise, " + at + " must be the caller's connection or ") +
                    "the run fails (status 2)."};
    }
    return {LineCandidate{}, std::string("The caller is on ") + STANDARD + ".", "", ""};
}

std::unique_ptr<Console> open_caller_line(const ChosenLine& chosen, std::string& why) {
    if (!chosen.refusal.empty()) {
        why = chosen.refusal;
        return nullptr;
    }
    const Platform& p = platform();
    const LineCandidate& line = chosen.line;
    if (line.kind == Kind::Standard) {
        return std::make_unique<TelnetConsole>(*p.console, TelnetMode::InputOnly);
    }
    auto handed = p.lines ? p.lines->open_line(line.type, line.handle) : nullptr;
    if (!handed) {
        why = "the line could not be opened";
    }
    return handed;
}

}  // namespace moxpeek
