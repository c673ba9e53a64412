// The POSIX layer on real descriptors: how output leaves, how keys arrive,
// and what a line that stalls or goes away does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "driver/run.hpp"
#include "multitask/multitask.hpp"
#include "platform/plain_dos.hpp"
#include "posix/posix_internal.hpp"
#include "posix/signals.hpp"
#include "screen/statistics.hpp"
#include "support/fake_platform_test.hpp"

namespace moxpeek::testing {
namespace {

class PosixLayerTest : public FakePlatformTest {};

TEST_F(PosixLayerTest, DosServicesAnswerAsPlainDos) {
    PlainDos plain;
    // PlainDos takes the place of the fixture's fake DOS while the fake console and clock stay, so
    // a pause or write caused by the release would show up in log.events.
    begin_run({&console, &clock, &files, &plain});
    detect_multitaskers();
    EXPECT_EQ(multitasker_flags, 0);
    release_time_slice();
    EXPECT_TRUE(log.events.empty()) << "no pause, no write";
}

TEST(PosixClockTest, DatesPastJanuary2038) {
    // The expected text is in UTC, so the zone is pinned; tzset makes the C library take up the
    // changed TZ before the conversion.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2240611200 is above 2147483647, the largest value of a signed 32-bit time_t; the optional is
    // therefore tested before it is dereferenced.
    const auto t = posix::local_time_at(2240611200);  // Tue Jan 01 00:00:00 2041
    ASSERT_TRUE(t.has_value()) << "this build's time_t stops in 2038";
    EXPECT_EQ(date_time_text(*t), "Tue Jan 01 00:00:00 2041\n");
}

class PosixConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        posix::install_signal_handling();
        ASSERT_EQ(pipe(in_), 0);
        ASSERT_EQ(pipe(out_), 0);
    }
    void TearDown() override {
        // Tests that close an end themselves set it to -1, and a failed pipe leaves -1 too;
        // skipping those avoids closing a number twice, which might by then belong to another
        // descriptor.
        for (int fd : {in_[0], in_[1], out_[0], out_[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        posix::restore_signal_handling();
    }
    std::string drain(int fd) {
        // Without O_NONBLOCK the last read would wait on an empty pipe whose writer is still open.
        // The flag stays set on the descriptor after the return.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        std::string got;
        char chunk[65536];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0) {
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got;
    }
    // The console reads keys from in_[0] and writes to out_[1]; the tests hold the opposite ends.
    int in_[2] = {-1, -1};
    int out_[2] = {-1, -1};
};

TEST_F(PosixConsoleTest, OutputToAFileLeavesInBlocksOf512) {
    char name[] = "/tmp/moxpeek-out-XXXXXX";
    int file = mkstemp(name);
    ASSERT_GE(file, 0);
    // The file lives on through its descriptor, so a failed assertion leaves no name behind in
    // /tmp.
    unlink(name);
    posix::PosixConsole console(in_[0], file);
    // 300 bytes fill no block and stay in the console. With 800 more there are 1100: two blocks,
    // 1024 bytes, leave and 76 wait for the flush.
    console.send(std::string(300, 'a'));
    EXPECT_EQ(lseek(file, 0, SEEK_END), 0);
    console.send(std::string(800, 'b'));
    EXPECT_EQ(lseek(file, 0, SEEK_END), 1024);
    console.flush();
    EXPECT_EQ(lseek(file, 0, SEEK_END), 1100);
    close(file);
}

TEST_F(PosixConsoleTest, OutputToAPipeIsNotHeldBack) {
    posix::PosixConsole console(in_[0], out_[1]);
    console.send("ab");
    EXPECT_EQ(drain(out_[0]), "ab");
}

TEST_F(PosixConsoleTest, AWriteThatCannotBeTakenAtOnceIsRetried) {
    // The host's line is non-blocking and full: the bytes wait for room
    // instead of being lost.
    fcntl(out_[1], F_SETFL, fcntl(out_[1], F_GETFL) | O_NONBLOCK);
    // One mebibyte is far more than a pipe normally holds, and the reader starts 100 ms late, so
    // the send meets a full pipe.
    const std::string big(1 << 20, 'x');
    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        char chunk[65536];
        while (received.size() < big.size()) {
            ssize_t n = read(out_[0], chunk, sizeof chunk);
            if (n <= 0) {
                break;
            }
            received.append(chunk, static_cast<std::size_t>(n));
        }
    });
    posix::PosixConsole console(in_[0], out_[1]);
    console.send(big);
    reader.join();
    EXPECT_EQ(received.size(), big.size());
}

TEST_F(PosixConsoleTest, AGoneReaderEndsTheRun) {
    close(out_[0]);
    out_[0] = -1;
    posix::PosixConsole console(in_[0], out_[1]);
    EXPECT_EQ(run_end_of([&] { console.send("hello"); }), EXIT_HANGUP) << "the write was taken";
    // The input pipe is open and empty, so this end comes from the lost line and not from an end
    // of input.
    EXPECT_EQ(run_end_of([&] { console.receive(); }), EXIT_HANGUP) << "waited for a key with nobody to answer";
}

TEST_F(PosixConsoleTest, KeysReadInBlocksAndPeekTakesNothing) {
    posix::PosixConsole console(in_[0], out_[1]);
    EXPECT_EQ(console.peek_within(0), NOTHING_WAITING);
    const std::string flood(10000, 'f');
    ASSERT_EQ(write(in_[1], "yz", 2), 2);
    EXPECT_EQ(console.peek_within(0), 'y');
    EXPECT_EQ(console.peek_within(0), 'y');
    EXPECT_EQ(console.receive(), 'y');
    // This reads the pipe behind the console's back: finding it empty means 'z' can come only from
    // the console's own buffer.
    EXPECT_EQ(drain(in_[0]), "") << "the block read took both keys";
    EXPECT_EQ(console.receive(), 'z');
    ASSERT_EQ(write(in_[1], flood.data(), flood.size()), static_cast<ssize_t>(flood.size()));
    std::string got;
    while (console.peek_within(0) == 'f') {
        got += static_cast<char>(console.receive());
    }
    EXPECT_EQ(got, flood) << "every byte of several blocks, in order";
    close(in_[1]);
    in_[1] = -1;
    EXPECT_EQ(console.peek_within(0), END_OF_INPUT);
    EXPECT_EQ(console.receive(), END_OF_INPUT);
}

TEST_F(PosixConsoleTest, PausesLastAtLeastTheirLength) {
    posix::PosixClock clock;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        clock.sleep_ms(18);
    }
    // Five pauses of 18 ms make 90. There is no upper bound, since a loaded machine may wake the
    // test late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
}

}  // namespace
}  // namespace moxpeek::testing
