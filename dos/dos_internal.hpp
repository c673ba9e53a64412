// The pieces of the DOS layer (DJGPP, a 32-bit program under a DPMI host),
// put together by Session.
#pragma once

#include <cstdint>
#include <string>

#include "platform/descriptor_files.hpp"
#include "platform/file_blocks.hpp"
#include "platform/platform.hpp"

namespace moxpeek::dos {

// What the console asks of DOS. The console's decisions (a key read whole,
// a read that fails, a device that takes no more) are made above these
// calls, so they run on fakes as well as on DOS.
class ConsoleCalls {
public:
    virtual ~ConsoleCalls() = default;
    // True when the handle is a character device (the console, a COM port
    // given with CTTY, NUL), not a file: interrupt 21h, function 4400h.
    virtual bool is_device(int handle) = 0;
    // Interrupt 21h, function 0Bh: is a key waiting on standard input.
    virtual bool key_waiting() = 0;
    // Interrupt 21h, function 07h: a key from standard input, no echo, no
    // Ctrl-C check; waits for one.
    virtual int read_key() = 0;
    // Interrupt 16h, function 11h: the BIOS keyboard's next key word (its
    // scan code above its character), left in the buffer; -1 when the
    // buffer is empty (a key from a COM port given with CTTY is in none).
    virtual int next_key_word() = 0;
    // True once for each Ctrl-Break since the last call.
    virtual bool break_hit() = 0;
    // read() and write() of standard input and output: the bytes moved,
    // 0 at the end, below 0 for a failure.
    virtual int read(void* buffer, unsigned n) = 0;
    virtual int write(const void* bytes, unsigned n) = 0;
};

// The real calls: DOS through the DPMI host, and the library's handles.
class DjgppConsoleCalls final : public ConsoleCalls {
public:
    bool is_device(int handle) override;
    bool key_waiting() override;
    int read_key() override;
    int next_key_word() override;
    bool break_hit() override;
    int read(void* buffer, unsigned n) override;
    int write(const void* bytes, unsigned n) override;
};

// The caller's line: the DOS console input services for keys, standard
// output for the page. Both handles are in binary (raw) mode for the run,
// so the bytes leave as the door wrote them and Ctrl-C is a key like any
// other; the door's own text form (CR LF) is made above the platform.
class DosConsole final : public Console {
public:
    DosConsole(ConsoleCalls& calls, Clock& clock);
    void send(std::string_view bytes) override;
    void flush() override;
    int receive() override;
    int peek_within(unsigned ms) override;
    // DOS tells whether a key waits, and waits for one only without a bound.
    bool waits_for_keys() const override { return false; }
    // The console, or a COM port given with CTTY: no telnet line either way.
    bool is_keyboard() const override { return device_input_; }

private:
    // Takes a byte into `pending_` if one is there, without waiting.
    void poll_input();
    int read_whole_key();
    void write_out(std::string_view bytes);

    ConsoleCalls& calls_;
    Clock& clock_;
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

// Files in binary mode: one read in DOS's text mode would lose its CR
// bytes and end at its first Ctrl-Z, which the door's readers decide
// themselves.
class DosFileSystem final : public DescriptorFileSystem {
public:
    DosFileSystem();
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
