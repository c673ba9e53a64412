// Fakes of the platform for unit tests and the fuzzer: captured output,
// scripted keys on a fake clock, files in memory and scripted DOS services. Every call is also
// written to one event log, so tests can check the order of writes, pauses
// and interrupt calls.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace moxpeek::testing {

struct EventLog {
    std::vector<std::string> events;
    void add(std::string e) { events.push_back(std::move(e)); }
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(EventLog& log) : log_(log) {}
    void sleep_ms(unsigned ms) override;
    std::uint64_t monotonic_ms() override { return now_ms; }
    std::optional<LocalTime> local_now() override { return now_local; }
    std::optional<std::int64_t> utc_now() override { return now_utc; }

    std::uint64_t now_ms = 0;
    std::vector<unsigned> sleeps;
    std::optional<LocalTime> now_local = LocalTime{1995, 6, 8, 14, 3, 9, 6};  // Sat Jul 08 14:03:09 1995
    std::optional<std::int64_t> now_utc = 805212189;                          // the same, in UTC

private:
    EventLog& log_;
};

class FakeConsole final : public Console {
public:
    FakeConsole(EventLog& log, FakeClock& clock) : log_(log), clock_(clock) {}
    void send(std::string_view bytes) override;
    void flush() override { log_.add("flush"); }
    int receive() override;
    int peek_within(unsigned ms) override;

    // A key that arrives when the fake clock reaches `at_ms`.
    void type(std::string_view keys, std::uint64_t at_ms = 0);
    // After the typed keys, the input ends instead of waiting for more.
    bool input_ends = false;
    // As DOS's console: no wait for a key but by polling, each poll taking
    // `poll_ms` of the clock.
    bool waits = true;
    unsigned poll_ms = 1;
    bool waits_for_keys() const override { return waits; }
    // As the DOS and Windows consoles: keys typed on a keyboard.
    bool keyboard = false;
    bool is_keyboard() const override { return keyboard; }
    // From this write on (counted from 0), nobody reads: each ends the run
    // as a line that has gone does.
    std::optional<std::size_t> gone_at_write;
    // As new: no keys, no output.
    void clear() {
        keys_.clear();
        output.clear();
        writes.clear();
        input_ends = false;
        gone_at_write.reset();
    }

    std::string output;
    std::vector<std::string> writes;

private:
    struct Key {
        int byte;
        std::uint64_t at_ms;
    };
    std::deque<Key> keys_;
    EventLog& log_;
    FakeClock& clock_;
};

class FakeFileSystem final : public FileSystem {
public:
    std::unique_ptr<ReadFile> open(const std::string& path) override;
    bool exists(const std::string& path) override;
    std::vector<std::string> list(const std::string& directory) override;
    std::string failure_reason(const std::string& path) override;
    std::string current_directory() override { return "/bbs/doors/moxpeek"; }
    const char* separators() const override { return path_separators; }
    // The DOS and Windows set writes the backslash.
    char separator() const override {
        return std::string_view(path_separators).find('\\') != std::string_view::npos ? '\\' : '/';
    }

    const char* path_separators = "/";  // "/\\:" stands for DOS and Windows

    std::map<std::string, std::string> files;
    // Found in whatever directory they are asked for, by their last name.
    std::map<std::string, std::string> anywhere;
    std::vector<std::string> opened;  // every path asked for, in order
    // Reported instead of the real size, to stand for a file too large to hold.
    std::map<std::string, std::uint64_t> reported_size;
    // A read that reaches this offset fails there with an I/O error.
    std::map<std::string, std::uint64_t> fails_at;
    // ... and a read that starts at or past this offset succeeds again: a
    // bad stretch in the middle of the file.
    std::map<std::string, std::uint64_t> heals_at;
    // Listed in their directory but not openable as files (directories, say).
    std::vector<std::string> unopenable;
};

// Lines a host could hand over: the descriptors listed here hold a line of
// their kind, every other is no line at all.
class FakeLines final : public LineOpener {
public:
    std::unique_ptr<Console> open_line(LineType type, int handle) override;
    std::string refusal(LineType type, int handle) override;
    StandardInput standard_input() override { return standard; }
    HandleKind handle_kind(int handle) override {
        auto it = kinds.find(handle);
        return it != kinds.end() ? it->second : usable.count(handle) ? HandleKind::TcpConnection : HandleKind::None;
    }
    bool session_made_for_door() override { return own_session; }

    StandardInput standard = StandardInput::Pipe;
    // A usable descriptor is a TCP connection unless listed here.
    std::map<int, HandleKind> kinds;
    bool own_session = true;
    // Serial for a serial line, any other type for a socket.
    struct Usable {
        LineType type;
        Console* console;
    };
    std::map<int, Usable> usable;
    std::vector<int> opened;  // every descriptor asked for, in order
};

class FakeEnvironment final : public Environment {
public:
    std::optional<std::string> get(const char* name) override {
        auto it = variables.find(name);
        return it == variables.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::map<std::string, std::string> variables;
};

class FakeLog final : public SystemLog {
public:
    void error(const std::string& line) override { lines.push_back(line); }
    void notice(const std::string& line) override { notices.push_back(line); }
    std::string account() override { return "bbs"; }
    std::vector<std::string> lines, notices;
};

class FakeDos final : public DosServices {
public:
    explicit FakeDos(EventLog& log) : log_(log) {}
    void interrupt(std::uint8_t number, Registers& regs) override;

    // Answers by interrupt number and AX on entry; a call with no answer
    // leaves the registers as they were.
    std::map<std::pair<std::uint8_t, std::uint16_t>, Registers> answers;
    std::vector<std::string> calls;  // "21:3000", "2f:1680", ...

private:
    EventLog& log_;
};

}  // namespace moxpeek::testing
