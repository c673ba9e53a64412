// The DOS layer on a real DOS (DOSBox): its interrupts, clock and files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dos/dos_internal.hpp"
#include "driver/run.hpp"
#include "multitask/multitask.hpp"
#include "platform/platform.hpp"
#include "screen/prompt.hpp"
#include "screen/terminal.hpp"
#include "support/key_wait.hpp"

namespace moxpeek {
namespace {

using dos::DosClock;
using dos::DosFileSystem;
using dos::RealModeDos;

TEST(DosServicesTest, DosBoxAnswersAsPlainDosDoes) {
    RealModeDos real;
    Registers version{.ax = 0x3000};
    real.interrupt(0x21, version);
    EXPECT_GE(version.ax & 0xff, 3) << "a DOS major version";
    EXPECT_LT(version.ax & 0xff, 10) << "no OS/2";

    // The three checks the door makes: DOSBox runs no multitasker, so the
    // flags stay 0 and a release does nothing.
    Platform p;
    p.dos = &real;
    install_platform(p);
    multitasker_flags = 0;
    detect_multitaskers();
    EXPECT_EQ(multitasker_flags, 0) << "DOSBox is no DESQview, Windows or OS/2";
    release_time_slice();
}

TEST(DosServicesTest, TheMultiplexVectorComesBackInEsBx) {
    RealModeDos real;
    Registers vector{.ax = 0x352f};
    real.interrupt(0x21, vector);
    EXPECT_TRUE(vector.es != 0 || vector.bx != 0) << "DOSBox's DOS has a multiplex handler";
}

TEST(DosClockTest, PausesLastTheirLengthOnTheTimer) {
    DosClock clock;
    const std::uint64_t start = clock.monotonic_ms();
    clock.sleep_ms(100);
    const std::uint64_t took = clock.monotonic_ms() - start;
    EXPECT_GE(took, 100u);
    EXPECT_LT(took, 1000u);
    const auto now = clock.local_now();
    ASSERT_TRUE(now.has_value());
    EXPECT_GE(now->year, 2024);
    EXPECT_LT(now->month, 12);
}

TEST(DosClockTest, LocalTimeIsDossOwnFieldByField) {
    // DOS's date (interrupt 21h, 2Ah) and time (2Ch), read around the
    // clock's reading; a second that turns between them is read again.
    RealModeDos real;
    DosClock clock;
    for (int attempt = 0; attempt < 5; ++attempt) {
        Registers time_before{.ax = 0x2c00};
        real.interrupt(0x21, time_before);
        Registers date{.ax = 0x2a00};
        real.interrupt(0x21, date);
        const auto now = clock.local_now();
        Registers time_after{.ax = 0x2c00};
        real.interrupt(0x21, time_after);
        Registers date_after{.ax = 0x2a00};
        real.interrupt(0x21, date_after);
        if (time_before.cx != time_after.cx || time_before.dx >> 8 != time_after.dx >> 8 || date.cx != date_after.cx ||
            date.dx != date_after.dx) {
            continue;
        }
        ASSERT_TRUE(now.has_value());
        EXPECT_EQ(now->year, date.cx);
        EXPECT_EQ(now->month + 1, date.dx >> 8) << "months from 0";
        EXPECT_EQ(now->day, date.dx & 0xff);
        EXPECT_EQ(now->weekday, date.ax & 0xff) << "days of the week from Sunday";
        EXPECT_EQ(now->hour, time_before.cx >> 8);
        EXPECT_EQ(now->minute, time_before.cx & 0xff);
        EXPECT_EQ(now->second, time_before.dx >> 8);
        return;
    }
    FAIL() << "the DOS clock's second turned at every reading";
}

// Captures what the door writes; its one key arrives when the DOS clock
// reaches `key_at_ms`.
class TimedKeyConsole final : public Console {
public:
    TimedKeyConsole(DosClock& clock, std::uint64_t key_at_ms) : clock_(clock), key_at_ms_(key_at_ms) {}
    void send(std::string_view bytes) override { output.append(bytes); }
    void flush() override {}
    int receive() override { return peek_within(0) == NOTHING_WAITING ? END_OF_INPUT : 'k'; }
    int peek_within(unsigned) override { return clock_.monotonic_ms() >= key_at_ms_ ? 'k' : NOTHING_WAITING; }
    std::string output;

private:
    DosClock& clock_;
    std::uint64_t key_at_ms_;
};

TEST(DosClockTest, TheKeyWaitSweepsAtItsPaceOnTheDosClock) {
    // 66 pauses of 18 ms a pass: a key 1.5 s in finds the second pass
    // under way, and the wait ends after it.
    DosClock clock;
    RealModeDos real;
    const std::uint64_t start = clock.monotonic_ms();
    TimedKeyConsole console(clock, start + 1500);
    begin_run({&console, &clock, nullptr, &real});
    detect_multitaskers();
    wait_for_key();
    finish_output();
    const std::uint64_t took = clock.monotonic_ms() - start;
    install_platform({});
    const std::string pass = testing::sweep_pass();
    EXPECT_EQ(console.output, pass + pass + "\x1b[0;0;40m");
    EXPECT_GE(took, 2 * 66 * 18u);
    EXPECT_LT(took, 5000u);
}

TEST(DosFileSystemTest, FilesAreReadByteForByte) {
    // CR LF, a lone CR and a Ctrl-Z mid-file: DOS's text mode would take
    // all three away.
    const std::string bytes(
        "one\r\ntwo\rthree\x1a"
        "four\n",
        20);
    std::FILE* f = std::fopen("BYTES.TMP", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    DosFileSystem files;
    auto file = files.open("bytes.tmp");  // DOS names are blind to case
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), bytes.size());
    std::string got(64, '\0');
    got.resize(file->read(got.data(), got.size()));
    EXPECT_EQ(got, bytes);
    ASSERT_TRUE(file->seek(6));
    char c = 0;
    EXPECT_EQ(file->read(&c, 1), 1u);
    EXPECT_EQ(c, 'w');
    file.reset();
    std::remove("BYTES.TMP");
}

TEST(DosFileSystemTest, DevicesAndMissingFilesDoNotOpen) {
    DosFileSystem files;
    EXPECT_EQ(files.open("NUL"), nullptr) << "a device is no file";
    EXPECT_EQ(files.open("NOSUCH.FIL"), nullptr);
    EXPECT_FALSE(files.failure_reason("NOSUCH.FIL").empty());
    EXPECT_FALSE(files.exists("NOSUCH.FIL"));
    EXPECT_FALSE(files.current_directory().empty());
}

}  // namespace
}  // namespace moxpeek
