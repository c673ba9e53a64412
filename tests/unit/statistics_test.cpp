// The values over the screen file: places, formats and the awkward cases of
// the time, the forwarding pair, the 16-bit total and the record's texts.
#include "screen/statistics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "hostdata/host_data.hpp"
#include "hostdata/user_record.hpp"
#include "support/fake_platform_test.hpp"
#include "support/user_records.hpp"

namespace moxpeek::testing {
namespace {

// The run's user record, from the suites' record builder.
void load(const UserRecord& record) {
    std::memcpy(host.user_record, record.bytes.data(), USER_RECORD_SIZE);
}

TEST(MinutesText, RoundsHalvesToEvenAndZeroesDigitsPastTheEighteenth) {
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {90.0f, "2 minutes"},   // 1.5
        {150.0f, "2 minutes"},  // 2.5
        {210.0f, "4 minutes"},  // 3.5
        {30.0f, "0 minutes"},   // 0.5
        {31.0f, "1 minutes"},
        {0.0f, "0 minutes"},
        {5400.0f, "90 minutes"},
        {-0.0f, "-0 minutes"},
        {-29.0f, "-0 minutes"},
        {-30.0f, "-0 minutes"},  // -0.5
        {-31.0f, "-1 minutes"},
        {-90.0f, "-2 minutes"},
        {std::numeric_limits<float>::denorm_min(), "0 minutes"},
        {-std::numeric_limits<float>::denorm_min(), "-0 minutes"},
        {9223372036854775808.0f, "153722867280912928 minutes"},       // 2^63: 18 digits, all kept
        {73786976294838206464.0f, "1229782938247303420 minutes"},     // 2^66: 19 digits, the last zeroed
        {1180591620717411303424.0f, "19676527011956854700 minutes"},  // 2^70
        {-1180591620717411303424.0f, "-19676527011956854700 minutes"},
        {std::numeric_limits<float>::max(), "5671372443975480990000000000000000000 minutes"},
        {std::numeric_limits<float>::infinity(), "unknown minutes"},
        {-std::numeric_limits<float>::infinity(), "unknown minutes"},
        {std::numeric_limits<float>::quiet_NaN(), "unknown minutes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(minutes_text(c.seconds), c.text);
    }
}

TEST(MinutesText, AgreesWithTheCLibraryOnAnyValue) {
    // The C library's "%.0f" with digits past the 18th zeroed is the
    // reference; every bit pattern of a float is a possible record.
#ifdef __DJGPP__
    // DJGPP's printf is no such reference: it writes "0" for a negative
    // value that rounds to zero and zeros for the digits of some large
    // ones. The door makes its digits itself; the table above holds them.
    GTEST_SKIP() << "DJGPP's %.0f differs from the C standard's rounding";
#endif
    std::uint32_t bits = 12345;
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float seconds;
        std::memcpy(&seconds, &bits, sizeof seconds);
        if (!std::isfinite(seconds)) {
            continue;
        }
        char digits[400];
        std::snprintf(digits, sizeof digits, "%.0f", static_cast<double>(seconds) / 60.0);
        std::string expected = digits;
        for (std::size_t d = (expected[0] == '-') + 18; d < expected.size(); ++d) {
            expected[d] = '0';
        }
        ASSERT_EQ(minutes_text(seconds), expected + " minutes") << "bits " << bits;
    }
}

TEST(DateTimeText, DayMonthAndZeroPadding) {
    EXPECT_EQ(date_time_text({1995, 6, 8, 14, 3, 9, 6}), "Sat Jul 08 14:03:09 1995\n");
    EXPECT_EQ(date_time_text({2026, 11, 31, 0, 0, 0, 4}), "Thu Dec 31 00:00:00 2026\n");
    EXPECT_EQ(date_time_text({2027, 0, 1, 23, 59, 59, 5}), "Fri Jan 01 23:59:59 2027\n");
}

class StatisticsTest : public FakePlatformTest {};

TEST_F(StatisticsTest, WholePageForAFullRecord) {
    std::strcpy(host.system_name, "Moxie BBS");
    host.user_number = 12;
    load(UserRecord{}
             .text(0, "Ada Lovelace")
             .text(116, "London, UK")
             .text(174, "Analytical")
             .u8(496, 'A')
             .u8(575, 30)
             .u8(584, 7)
             .u8(585, 200)
             .u8(628, 3)
             .u16(688, 5)
             .u16(690, 2)
             .u16(694, 212)
             .u16(696, 10)
             .u16(698, 20)
             .u16(714, 48)
             .u16(716, 65535)
             .u16(718, 33600)
             .u16(720, 17)
             .u16(722, 30)
             .u32(788, 4000000000u)
             .u32(792, 2048)
             .f32(876, 5400.0f));

    decode_user_record();
    show_statistics();
    EXPECT_EQ(console.output,
              "\x1b[1;34;40m"                           // bold blue for every value
              "\x1b[5;23HMoxie BBS"                     // system name
              "\x1b[6;16HSat Jul 08 14:03:09 1995\r\n"  // date and time, its line feed as CR LF
              "\x1b[9;20HAda Lovelace #12"              // name and user number
              "\x1b[10;23HLondon, UK"                   // text at 116
              "\x1b[11;26H212"                          // 694
              "\x1b[12;24H33600bps"                     // 718
              "\x1b[13;25H4000000000K"                  // 788, 32 bits
              "\x1b[14;25H2048K"                        // 792
              "\x1b[15;28H90 minutes"                   // 876 / 60
              "\x1b[16;25H5@2"                          // forwarded to 5 at 2
              "\x1b[17;22H17"                           // 720
              "\x1b[18;22H60"                           // 696 + 722 + 698
              "\x1b[11;52HA"                            // the character at 496
              "\x1b[12;52H30"                           // 575
              "\x1b[13;63H7"                            // 584
              "\x1b[14;70H200"                          // 585
              "\x1b[15;63H48"                           // 714
              "\x1b[16;63H65535"                        // 716
              "\x1b[17;59HAnalytical"                   // text at 174
              "\x1b[18;61H3"                            // 628
              "\x1b[22;35H");                           // where the key wait starts
}

// The whole page of a record of zeros but for the user number, the
// forwarding pair and the three counters of the messages-left total.
std::string page_with(const std::string& user, const std::string& forwarding, const std::string& total) {
    return std::string(
               "\x1b[1;34;40m\x1b[5;23H\x1b[6;16HSat Jul 08 14:03:09 1995\r\n"
               "\x1b[9;20H #") +
           user +
           "\x1b[10;23H\x1b[11;26H0\x1b[12;24H0bps\x1b[13;25H0K"
           "\x1b[14;25H0K\x1b[15;28H0 minutes\x1b[16;25H" +
           forwarding + "\x1b[17;22H0\x1b[18;22H" + total + "\x1b[11;52H" + '\0' +
           "\x1b[12;52H0\x1b[13;63H0\x1b[14;70H0\x1b[15;63H0\x1b[16;63H0\x1b[17;59H"
           "\x1b[18;61H0\x1b[22;35H";
}

TEST_F(StatisticsTest, ZeroRecordWritesEmptyTextsZerosAndAZeroByte) {
    decode_user_record();
    show_statistics();
    EXPECT_EQ(console.output, page_with("0", "<not forwarded>", "0"));
}

TEST_F(StatisticsTest, AClockThatCannotTellShowsNoDate) {
    clock.now_local.reset();
    decode_user_record();
    show_statistics();
    const std::string start = "\x1b[1;34;40m\x1b[5;23H\x1b[9;20H";  // from the system name on to row 9
    EXPECT_EQ(console.output.substr(0, start.size()), start);
}

TEST_F(StatisticsTest, ForwardingTotalsAndUserNumber) {
    const struct {
        const char* name;
        std::uint16_t forward_user, forward_system, c696, c722, c698;
        std::int16_t user_number;
        const char *forwarding, *total, *user;
    } cases[] = {
        {"not forwarded though a system is set", 0, 7, 1, 2, 3, 1, "<not forwarded>", "6", "#1"},
        {"forwarded", 65535, 0, 65535, 1, 0, -1, "65535@0", "0", "#65535"},
        {"the total loses its carry", 1, 1, 40000, 30000, 1, -3, "1@1", "4465", "#65533"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.output.clear();
        load(UserRecord{}
                 .u16(688, c.forward_user)
                 .u16(690, c.forward_system)
                 .u16(696, c.c696)
                 .u16(722, c.c722)
                 .u16(698, c.c698));
        host.user_number = c.user_number;
        decode_user_record();
        show_statistics();
        EXPECT_EQ(console.output, page_with(std::string(c.user).substr(1), c.forwarding, c.total));
    }
}

TEST_F(StatisticsTest, TextsAreWrittenAsTheyStand) {
    std::strcpy(host.system_name, "100% %s%n BBS");
    load(UserRecord{}.text(0, "%d%%\nTwo").text(174, std::string(1024 - 174, 'z')));  // no NUL up to the record's end
    decode_user_record();
    show_statistics();
    EXPECT_NE(console.output.find("\x1b[5;23H100% %s%n BBS\x1b[6;16H"), std::string::npos);
    EXPECT_NE(console.output.find("\x1b[9;20H%d%%\r\nTwo #0\x1b[10;23H"), std::string::npos);
    EXPECT_NE(console.output.find("\x1b[17;59H" + std::string(1024 - 174, 'z') + "\x1b[18;61H"), std::string::npos);
}

}  // namespace
}  // namespace moxpeek::testing
