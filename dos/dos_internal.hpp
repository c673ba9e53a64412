// The pieces of the DOS layer (DJGPP, a 32-bit program under a DPMI host),
// put together by Session.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_blocks.hpp"
#include "platform/platform.hpp"

namespace moxpeek::dos {

// The caller's line: the DOS console input services for keys, standard
// output for the page. Both handles are in binary (raw) mode for the run,
// so the bytes leave as the door wrote them and Ctrl-C is a key like any
// other; the door's own text form (CR LF) is made above the platform.
class DosConsole final : public Console {
public:
    DosConsole();
    void send(std::string_view bytes) override;
    void flush() override;
    int receive() override;
    int peek_within(unsigned ms) override;
    // DOS tells whether a key waits, and waits for one only without a bound.
    bool waits_for_keys() const override { return false; }

private:
    // Takes a byte into `pending_` if one is there, without waiting.
    void poll_input();
    void write_out(std::string_view bytes);

    // Keys come from a device (the console, or a COM port the host gave
    // it with CTTY): the status check tells when one waits. Input from a
    // file (a redirection) is read as it is, to its end; the status check
    // would report a key for ever there.
    bool device_input_;
    bool block_buffered_;     // output is a file, not a device
    FileBlocks file_blocks_;  // block-buffered output not yet written
    int pending_ = NOTHING_WAITING;
};

// Pauses are busy waits on the PC timer (through uclock), as DOS pauses
// go: the waits that may hand time back to a multitasker do so
// themselves.
class DosClock final : public Clock {
public:
    void sleep_ms(unsigned ms) override;
    std::uint64_t monotonic_ms() override;
    std::optional<LocalTime> local_now() override;
    std::optional<std::int64_t> utc_now() override;

private:
    std::uint64_t last_ = 0;
    std::uint64_t behind_ = 0;  // added once the timer went back (midnight)
};

class DosFileSystem final : public FileSystem {
public:
    std::unique_ptr<ReadFile> open(const std::string& path) override;
    bool exists(const std::string& path) override;
    std::vector<std::string> list(const std::string& directory) override;
    std::string failure_reason(const std::string& path) override;
    std::string current_directory() override;
    const char* separators() const override { return "/\\:"; }
    char separator() const override { return '\\'; }
};

// The real interrupts, called in real mode through the DPMI host.
class RealModeDos final : public DosServices {
public:
    void interrupt(std::uint8_t number, Registers& regs) override;
};

class DosEnvironment final : public Environment {
public:
    std::optional<std::string> get(const char* name) override;
};

}  // namespace moxpeek::dos
