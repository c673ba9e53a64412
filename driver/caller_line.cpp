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

// The platform's own console, as the run's line, owned by the platform.
class BorrowedConsole final : public Console {
public:
    explicit BorrowedConsole(Console& console) : console_(console) {}
    void send(std::string_view bytes) override { console_.send(bytes); }
    void flush() override { console_.flush(); }
    int receive() override { return console_.receive(); }
    int peek_within(unsigned ms) override { return console_.peek_within(ms); }
    void limit_writes(std::uint64_t deadline_ms) override { console_.limit_writes(deadline_ms); }
    bool waits_for_keys() const override { return console_.waits_for_keys(); }
    bool is_keyboard() const override { return true; }

private:
    Console& console_;
};

// The platform's words for what a host hands a line by and what a person
// types on; the POSIX ones where it gives none (the tests' platform).
std::string handle_word(const Platform& p) {
    return p.words && p.words->handle ? p.words->handle : "descriptor";
}

std::string terminal_word(const Platform& p) {
    return p.words && p.words->terminal ? p.words->terminal : "terminal";
}

std::string at(const Platform& p, int handle) {
    return handle_word(p) + " " + std::to_string(handle);
}

std::string handed_line_words(const Platform& p, const LineCandidate& line) {
    switch (line.type) {
    case LineType::Serial:
        return "the serial line at " + at(p, line.handle) + ", run in raw mode";
    case LineType::Telnet:
        return "the telnet connection at " + at(p, line.handle) + ", spoken as telnet";
    case LineType::Raw:
        return "the connection at " + at(p, line.handle) + ", its bytes as they are";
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
std::vector<LineCandidate> candidates(const std::vector<LineCandidate>& lines) {
    return lines.empty() ? std::vector<LineCandidate>{LineCandidate{}} : lines;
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
    return {line, refused.empty() ? handed_line_words(p, line) : "", refused, ""};
}

// The socket DOOR_SOCKET_FD names, raw: the host speaks for the caller. A
// variable that names no such socket is a line the door cannot use.
ChosenLine environment_socket(const Platform& p, const std::string& text) {
    ChosenLine chosen;
    const auto fd = digits_alone(text);
    if (!fd || *fd > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        chosen.refusal = std::string(DOOR_SOCKET_VARIABLE) + " is no " + handle_word(p) + " number";
        return chosen;
    }
    const LineCandidate socket{Kind::Handed, LineType::Raw, static_cast<int>(*fd)};
    if (const std::string refused = p.lines->refusal(socket.type, socket.handle); !refused.empty()) {
        chosen.refusal = std::string(DOOR_SOCKET_VARIABLE) + " names no line: " + refused;
        return chosen;
    }
    chosen.line = socket;
    chosen.why = handed_line_words(p, socket) + ": the drop file says local, standard input is no line, and " +
                 DOOR_SOCKET_VARIABLE + " names it";
    return chosen;
}

// A start of the door in which a candidate other than the drop file's own
// line is the caller's, as this platform can meet it.
struct Exception {
    std::string start;                // for the sysop: "on a terminal"
    bool standard;                    // it takes standard input and output; else the socket DOOR_SOCKET_FD names
    std::optional<ChosenLine> taken;  // this run's line, where the run was asked about and it holds
};

// The start in which `line`'s condition holds, with its test for a run
// whose standard input is `now` (nothing: only described); nothing for
// the drop file's own line, or where this platform never meets the
// condition.
std::optional<Exception> exception_of(const Platform& p, const LineCandidate& line, LineChoice choice,
                                      std::optional<StandardInput> now) {
    if (!p.lines) {
        return std::nullopt;  // only standard input and output: every start takes the drop file's line
    }
    const std::string terminal = terminal_word(p);
    switch (line.when) {
    case When::Always:
        return std::nullopt;
    case When::StandardIsNoLine: {
        // ViSiON/3 starts its socket doors with standard input and output on
        // /dev/null and the caller on the socket DOOR_SOCKET_FD names.
        if (!p.environment) {
            return std::nullopt;
        }
        Exception e{"with standard input neither a " + terminal + ", a pipe nor a socket", false, std::nullopt};
        if (now == StandardInput::Other) {
            if (const auto text = p.environment->get(DOOR_SOCKET_VARIABLE)) {
                e.taken = environment_socket(p, *text);
            }
        }
        return e;
    }
    case When::OnTheDoorsTerminal: {
        // - Mystic on Linux and Magicka (stdio = true) start the door, or a
        //   script that runs it, on a terminal of their own making that they
        //   relay the caller's TCP socket to, and may leave that socket open
        //   in the door.
        // - MaximusNG's xtern_run closes its socket for the door: the terminal.
        // - Magicka (stdio = false) runs the door with its own standard input
        //   and output (the sysop's terminal, where nobody reads) and the
        //   caller's TCP socket named; MaximusNG's xtern_door32 names the Unix
        //   socket to its telnet front end, on the terminal that front end
        //   only watches.
        if (choice != LineChoice::ByRule) {
            return std::nullopt;
        }
        const char* made = p.words ? p.words->made_for_door : TERMINAL_MADE_FOR_DOOR;
        const std::string handed = at(p, line.handle);
        // No socket there (nothing open, a pipe, a file): any terminal is
        // the caller's. A TCP connection: only one made for the door.
        const std::string no_socket =
            "on a " + terminal + " with no socket at " + handed + " (nothing open there, a pipe or a file)";
        Exception e{
            made ? no_socket + ", or on a " + terminal + " " + made + " with a TCP connection there" : no_socket, true,
            std::nullopt};
        if (now == StandardInput::Terminal) {
            switch (p.lines->handle_kind(line.handle)) {
            case HandleKind::None:
                e.taken = taken(p, line,
                                "standard input is a " + terminal + ", and the drop file's " + handed +
                                    " is no socket (the host closed it for the door)");
                break;
            case HandleKind::TcpConnection:
                if (made && p.lines->session_made_for_door()) {
                    e.taken = taken(
                        p, line,
                        "standard input is a " + terminal + " " + made + ", which it relays the drop file's socket to");
                }
                break;
            case HandleKind::OtherSocket:
                break;
            }
        }
        return e;
    }
    case When::OnATerminal: {
        if (choice != LineChoice::ByRule) {
            return std::nullopt;
        }
        Exception e{"on a " + terminal, true, std::nullopt};
        if (now == StandardInput::Terminal) {
            e.taken = taken(
                p, line, "standard input is a " + terminal + ", which wins over a line of a kind the door cannot use");
        }
        return e;
    }
    }
    return std::nullopt;
}

}  // namespace

ChosenLine choose_caller_line(LineChoice choice) {
    const Platform& p = platform();
    if (choice == LineChoice::Standard) {
        return taken(p, LineCandidate{}, "--line=stdio");
    }
    const StandardInput standard = p.lines ? p.lines->standard_input() : StandardInput::Other;
    for (const LineCandidate& line : candidates(host.lines)) {
        if (line.when == When::Always) {
            return taken(p, line, "");
        }
        if (auto exception = exception_of(p, line, choice, standard); exception && exception->taken) {
            return *exception->taken;
        }
    }
    return taken(p, LineCandidate{}, "");
}

ChosenLine describe_caller_line(LineChoice choice) {
    return describe_caller_line(choice, host.lines);
}

ChosenLine describe_caller_line(LineChoice choice, const std::vector<LineCandidate>& lines) {
    if (choice == LineChoice::Standard) {
        return {LineCandidate{}, std::string("The caller is on ") + STANDARD + ": --line=stdio.", "", ""};
    }
    const Platform& p = platform();
    // The starts that take another line before the drop file's own:
    // standard input and output (which any such start can use), or the
    // socket DOOR_SOCKET_FD names (which must be the caller's).
    std::vector<Exception> exceptions;
    for (const LineCandidate& line : candidates(lines)) {
        if (line.when != When::Always) {
            if (auto exception = exception_of(p, line, choice, std::nullopt)) {
                exceptions.push_back(std::move(*exception));
            }
            continue;
        }
        std::string why, good_starts;
        bool needs_variable = false;
        for (const Exception& e : exceptions) {
            why += "\nStarted " + e.start + ", a run takes " +
                   (e.standard ? "standard input and output"
                               : std::string("the socket ") + DOOR_SOCKET_VARIABLE + " names, raw") +
                   " instead.";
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
                chosen.verdict = "A run started on a " + terminal_word(p) +
                                 ", a pipe or a socket would succeed. Started on none of them, a run takes the "
                                 "socket " +
                                 DOOR_SOCKET_VARIABLE +
                                 " names where the host sets that variable (and fails, status 2, where it names "
                                 "none), and standard input and output where it does not.";
            }
            return chosen;
        }
        const std::string cannot = line.kind == Kind::Unusable ? "a kind of line the door cannot use"
                                   : line.handle < 0 ? "no " + handle_word(p) + " the host can have handed over"
                                                     : "";
        if (!cannot.empty()) {
            if (good_starts.empty()) {
                return {line, "", cannot, ""};
            }
            return {line, "The drop file names " + cannot + "." + why, "",
                    started + "started otherwise, the run fails (status 2): the drop file names " + cannot + "."};
        }
        const std::string handed = at(p, line.handle);
        return {line, "The drop file names " + handed_line_words(p, line) + "." + why, "",
                (started.empty() ? "A run would succeed when " + handed + " is the caller's connection; otherwise "
                                 : started + "started otherwise, " + handed + " must be the caller's connection or ") +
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
        // Telnet commands among the keys come from hosts that bridge a
        // terminal or pipe to a telnet connection; a keyboard's keys are
        // the caller's as they are.
        if (p.console->is_keyboard()) {
            return std::make_unique<BorrowedConsole>(*p.console);
        }
        return std::make_unique<TelnetConsole>(*p.console, TelnetMode::InputOnly);
    }
    auto handed = p.lines ? p.lines->open_line(line.type, line.handle) : nullptr;
    if (!handed) {
        why = "the line could not be opened";
    }
    return handed;
}

}  // namespace moxpeek
