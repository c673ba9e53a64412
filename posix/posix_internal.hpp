// The pieces of the POSIX layer, put together by Session.
#pragma once

#include <fcntl.h>
#include <time.h>

#include <string>

#include "platform/descriptor_files.hpp"
#include "platform/file_blocks.hpp"
#include "platform/platform.hpp"

namespace moxpeek::posix {

// The caller's line: standard input and output, or a descriptor the host
// handed over. A descriptor of -1 stands for one that was closed when the
// door started: a closed input has ended, a closed output is a line that
// has gone.
class PosixConsole final : public Console {
public:
    // `handed`: a line the host handed over by its descriptor, whose input
    // ends only when the caller has gone.
    PosixConsole(int input_fd, int output_fd, bool handed = false);
    // A handed line lingers (below) when the run lets it go.
    ~PosixConsole() override;
    PosixConsole(const PosixConsole&) = delete;
    PosixConsole& operator=(const PosixConsole&) = delete;
    void send(std::string_view bytes) override;
    void flush() override;
    int receive() override;
    int peek_within(unsigned ms) override;
    void limit_writes(std::uint64_t deadline_ms) override;

    // At the end of a run on a terminal line, waits a moment after the
    // door's last output: some hosts (telnet daemons among them) stop
    // reading the terminal as soon as the door has exited, and the last
    // bytes would never reach the caller. Never on a file, a pipe or a
    // socket, nor on a line that has hung up or was never written to.
    void linger();

private:
    // Reads what the line has into `input_` if it is empty and a byte
    // comes within `timeout_ms` (-1 waits for ever); notes the end of input.
    void fetch(int timeout_ms);
    bool has_input() const { return input_at_ < input_length_; }
    void write_out(std::string_view bytes);
    // The terminal modes are entered at the line's first use, so a line
    // the door never uses is never touched.
    void enter_modes();

    int input_fd_;
    int output_fd_;
    bool block_buffered_;     // output is a regular file
    FileBlocks file_blocks_;  // block-buffered output not yet written
    // Input is read a block at a time, so a flood of bytes costs little.
    unsigned char input_[4096];
    std::size_t input_at_ = 0;
    std::size_t input_length_ = 0;
    bool handed_;
    bool input_ended_ = false;
    bool modes_entered_ = false;
    bool wrote_ = false;  // something reached the line
};

// How long a terminal line is given for the door's last bytes.
// Measured behind inetutils-telnetd with an entry that execs the door
// (bench/linger.sh, 200 calls each): with no wait 2 calls lost the final
// clear, with 5 ms and 10 ms none (10 ms in two rounds). MOXPEEK_LINGER_MS
// builds another, for that measurement.
#ifndef MOXPEEK_LINGER_MS
#define MOXPEEK_LINGER_MS 10
#endif
inline constexpr unsigned LINGER_MS = MOXPEEK_LINGER_MS;

// The monotonic clock now; a clock that cannot be read ends the run
// (std::system_error), as a wait that cannot be made does.
struct timespec monotonic_now();

class PosixClock final : public Clock {
public:
    void sleep_ms(unsigned ms) override;
    std::uint64_t monotonic_ms() override;
    std::optional<LocalTime> local_now() override;
    std::optional<std::int64_t> utc_now() override;
};

// The local date and time of `seconds` since 1970; nothing when the
// system cannot convert it.
std::optional<LocalTime> local_time_at(std::int64_t seconds);

// Regular files only, opened so that a FIFO or device under the name
// cannot hold the open.
class PosixFileSystem final : public DescriptorFileSystem {
public:
    PosixFileSystem() : DescriptorFileSystem(O_NONBLOCK | O_NOCTTY | O_CLOEXEC) {}
    std::string owner_when_all_powerful(const std::string& path) override;
    // Tried as that account: its user and groups taken on for the open
    // alone, then root's put back.
    std::string unreadable_as(const std::string& account, const std::string& file) override;
};

}  // namespace moxpeek::posix
