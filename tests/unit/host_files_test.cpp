// The user record and the screen file as read from the host's files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "hostdata/host_data.hpp"
#include "hostdata/user_record.hpp"
#include "screen/screen_file.hpp"
#include "support/fake_platform_test.hpp"
#include "support/screen_bytes.hpp"

namespace moxpeek::testing {
namespace {

// A user file whose byte i is (i / 1024 + 1) * 16 + i % 16: every record
// and every place in it is told apart.
std::string numbered_records(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Byte 0 is 0x10, byte 1024 is 0x20 and byte 2049 is 0x31. No byte of the three records
        // used here is zero, so a zero in the record read can only be a place the file did not
        // fill.
        bytes[i] = static_cast<char>((i / 1024 + 1) * 16 + i % 16);
    }
    return bytes;
}

class UserRecordTest : public FakePlatformTest {};

// The record starts at the user number times 1024. User 2 of a 3000-byte file gets bytes 2048 to
// 2999, 952 of them, and zeros after that. A number past the end or below zero still succeeds,
// with a record of zeros: a file too short for the caller is not a failed read.
TEST_F(UserRecordTest, RecordByUserNumber) {
    const struct {
        const char* name;
        std::int16_t user_number;
        std::size_t file_size;
        std::size_t first_byte;  // of the file, copied to the record's start
        std::size_t bytes_read;  // the rest of the record stays zero
    } cases[] = {
        {"record 0", 0, 3072, 0, 1024},
        {"record 1", 1, 3072, 1024, 1024},
        {"short last record", 2, 3000, 2048, 952},
        {"past the end", 5, 3072, 0, 0},
        {"negative: no record, not record 0", -1, 3072, 0, 0},
        {"most negative", -32768, 3072, 0, 0},
        {"empty file", 0, 0, 0, 0},
    };
    const std::string all = numbered_records(3072);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host = HostData{};
        std::strcpy(host.data_directory, "/bbs/data/");
        host.user_number = c.user_number;
        files.files["/bbs/data/USER.LST"] = all.substr(0, c.file_size);
        ASSERT_TRUE(read_user_record());
        // The whole 1024 bytes are compared, the zero tail among them, so bytes left from another
        // row or read from a neighbouring record would show.
        std::string expected = all.substr(c.first_byte, c.bytes_read) + std::string(1024 - c.bytes_read, '\0');
        EXPECT_EQ(std::string(reinterpret_cast<char*>(host.user_record), 1024), expected);
    }
}

// The directory ends in a separator, so there is one name to try, and the list of opened files
// shows that the name was put together without a second separator.
TEST_F(UserRecordTest, MissingFileFailsAndNameIsGluedToTheDirectory) {
    std::strcpy(host.data_directory, "/bbs/data/");
    EXPECT_FALSE(read_user_record());
    EXPECT_EQ(files.opened, std::vector<std::string>{"/bbs/data/USER.LST"});
}

// Record 1 is bytes 1024 to 2047, so the error at 1500 comes after 476 good bytes. Unlike a file
// that simply ends early, which gives a short record and success, an error in the middle must fail
// the whole read.
TEST_F(UserRecordTest, ARecordThatCannotBeReadIsNoRecord) {
    std::strcpy(host.data_directory, "/bbs/data/");
    host.user_number = 1;
    files.files["/bbs/data/USER.LST"] = std::string(2048, 'x');
    files.fails_at["/bbs/data/USER.LST"] = 1500;
    EXPECT_FALSE(read_user_record()) << "half a record, or another caller's";
}

// The numbers are put in byte by byte, lowest first, so the expected values hold on a machine of
// either byte order. The 24 bytes of "x" run to the last byte of the record with no NUL after
// them: a text must stop at the record's end by itself. A text that begins with a NUL is empty.
TEST(RecordFields, LittleEndianNumbersAndBoundedTexts) {
    std::uint8_t r[1024] = {};
    r[10] = 0x34, r[11] = 0x12;
    r[20] = 0x78, r[21] = 0x56, r[22] = 0x34, r[23] = 0x12;
    r[876] = 0x00, r[877] = 0xc0, r[878] = 0xa8, r[879] = 0x45;  // 5400.0f, little-endian whatever the machine
    std::memset(r + 1000, 'x', 24);
    EXPECT_EQ(record_u16(r, 10), 0x1234);
    EXPECT_EQ(record_u32(r, 20), 0x12345678u);
    EXPECT_EQ(record_float(r, 876), 5400.0f);
    EXPECT_EQ(record_text(r, 1000), std::string(24, 'x'));
    EXPECT_EQ(record_text(r, 0), "");
}

// The directory and the file name are first joined as they stand. Only when the directory does not
// end in one of the system's separators is a second name offered, with a separator between. The
// colon counts as one on DOS, so "C:" gives "C:USER.LST" alone, and no backslash turns it into the
// root directory. The order matters, because the first name that exists is the one taken.
TEST_F(FakePlatformTest, UserFileNamesAreJoinedAsTheSystemJoinsThem) {
    const struct {
        const char* separators;
        const char* directory;
        std::vector<std::string> names;
    } cases[] = {
        {"/", "/bbs/data/", {"/bbs/data/USER.LST"}},
        {"/", "/bbs/data", {"/bbs/dataUSER.LST", "/bbs/data/USER.LST"}},
        {"/\\:", "C:\\BBS\\", {"C:\\BBS\\USER.LST"}},
        {"/\\:", "C:\\BBS", {"C:\\BBSUSER.LST", "C:\\BBS\\USER.LST"}},
        {"/\\:", "C:", {"C:USER.LST"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        files.path_separators = c.separators;
        std::snprintf(host.data_directory, sizeof host.data_directory, "%s", c.directory);
        EXPECT_EQ(user_file_names(), c.names);
    }
}

class ScreenFileTest : public FakePlatformTest {};

// Each line feed gains a CR without a look at the byte before it, which is why a CR LF file ends
// its lines in CR CR LF. The row of odd bytes is built with its length of 9, since it begins with
// a NUL that would otherwise end the text at once.
TEST_F(ScreenFileTest, CopiedWholeWithLineFeedsAsCrLf) {
    const struct {
        const char* name;
        std::string file;
        std::string shown;
    } cases[] = {
        {"LF lines", "one\ntwo\n", "one\r\ntwo\r\n"},
        {"CR LF lines", "one\r\ntwo\r\n", "one\r\r\ntwo\r\r\n"},
        {"empty", "", ""},
        {"every other byte unchanged", std::string("\0\x1a\x1b[1m\xdb\xff\r", 9),
         std::string("\0\x1a\x1b[1m\xdb\xff\r", 9)},
        {"large", std::string(200000, '\xb1') + "\n", std::string(200000, '\xb1') + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.output.clear();
        files.files["MOXPEEK.ANS"] = c.file;
        EXPECT_EQ(show_screen_file("MOXPEEK.ANS"), ScreenFile::Shown);
        EXPECT_EQ(console.output, c.shown);
    }
}

// What is cut off is the record, its comment block and the Ctrl-Z before them, found from the end
// of the file. In the row of "SAUCE00" and 200 bytes the file has 207, so its last 128 begin at
// byte 79 and hold no record: the same letters elsewhere are art. The literals "a\x1a" and "b"
// stand apart because a hex escape would take the b as one more digit.
TEST_F(ScreenFileTest, ASauceRecordIsNeverSent) {
    const std::string big(200000, '\xb1');
    const struct {
        const char* name;
        std::string file;
        std::string shown;
    } cases[] = {
        {"record and comment block", with_sauce("art\n", 2), "art\r\n"},
        {"record alone", with_sauce("art\n", 0), "art\r\n"},
        {"no Ctrl-Z before the record", with_sauce("art", 1, false), "art"},
        {"a Ctrl-Z inside the art stays",
         with_sauce("a\x1a"
                    "b",
                    0),
         "a\x1a"
         "b"},
        {"nothing but a record", with_sauce("", 0, false), ""},
        {"a large file, in pieces", with_sauce(big + "\n", 1), big + "\r\n"},
        {"SAUCE00 short of the last 128 bytes: art", "SAUCE00" + std::string(200, 'x'),
         "SAUCE00" + std::string(200, 'x')},
        // A Ctrl-Z that ends the file is the end of the art, as TheDraw
        // saves it: an ANSI-BBS terminal would draw it.
        {"a Ctrl-Z at the end of art without a record", "art\x1a", "art"},
        {"a Ctrl-Z and the line ends an editor added", "art\n\x1a\r\n", "art\r\n"},
        {"a record and the line feed an editor added", with_sauce("art\n", 1) + "\n", "art\r\n"},
        {"a Ctrl-Z with art after it stays", "art\x1a\xdb\n", "art\x1a\xdb\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.output.clear();
        files.files["MOXPEEK.ANS"] = c.file;
        EXPECT_EQ(show_screen_file("MOXPEEK.ANS"), ScreenFile::Shown);
        EXPECT_EQ(console.output, c.shown);
    }
}

TEST_F(ScreenFileTest, MissingFileFailsSilently) {
    EXPECT_EQ(show_screen_file("MOXPEEK.ANS"), ScreenFile::Unreadable);
    EXPECT_EQ(console.output, "");
}

TEST_F(ScreenFileTest, OnlyBytesReallyReadAreShown) {
    // The file system reports more than the file still holds.
    files.files["MOXPEEK.ANS"] = "abc";
    files.reported_size["MOXPEEK.ANS"] = 5000;
    // The reported size is an upper bound, not a promise: after 3 bytes the file has ended, and
    // neither an error nor 4997 bytes of filling may follow.
    EXPECT_EQ(show_screen_file("MOXPEEK.ANS"), ScreenFile::Shown);
    EXPECT_EQ(console.output, "abc");
}

TEST_F(ScreenFileTest, AFileThatGrowsWhileShownGivesWhatItHadAtTheStart) {
    files.files["MOXPEEK.ANS"] = "art and what was added since";
    // Here the reported size cuts the reading short, so a file that is being added to cannot keep
    // the door sending.
    files.reported_size["MOXPEEK.ANS"] = 3;
    EXPECT_EQ(show_screen_file("MOXPEEK.ANS"), ScreenFile::Shown);
    EXPECT_EQ(console.output, "art");
}

// The read that looks for a record at the end succeeds, the first piece is sent, and the second
// gives 10 bytes before its error. The result is Unreadable although part of the art has gone out,
// so a caller cannot take that result to mean an untouched screen.
TEST_F(ScreenFileTest, AReadThatFailsIsNoPage) {
    files.files["MOXPEEK.ANS"] = std::string(3 * SCREEN_PIECE, '\xb1');
    files.fails_at["MOXPEEK.ANS"] = SCREEN_PIECE + 10;
    files.heals_at["MOXPEEK.ANS"] = 2 * SCREEN_PIECE;  // its end reads: no SAUCE record there
    std::string failure;
    EXPECT_EQ(show_screen_file("MOXPEEK.ANS", &failure), ScreenFile::Unreadable);
    EXPECT_EQ(failure, "Input/output error");
    EXPECT_EQ(console.output.size(), SCREEN_PIECE + 10) << "what was read before is not held back";

    // A file whose end cannot be read is no page from its first byte.
    console.clear();
    // Without the healed part the look at the file's end fails too. That look comes before the
    // first byte is sent, hence the empty output this time.
    files.heals_at.clear();
    failure.clear();
    EXPECT_EQ(show_screen_file("MOXPEEK.ANS", &failure), ScreenFile::Unreadable);
    EXPECT_EQ(failure, "Input/output error");
    EXPECT_EQ(console.output, "");
}

TEST_F(ScreenFileTest, AFileLargerThanMemoryIsShownInPieces) {
    // Reported larger than any memory: no buffer of its size is asked for.
    files.files["MOXPEEK.ANS"] = "abc";
    // This is 2 to the 62nd bytes. The three bytes shown also tell that an end that is not there
    // is taken for a file without a record, and not for an error.
    files.reported_size["MOXPEEK.ANS"] = std::uint64_t{1} << 62;
    EXPECT_EQ(show_screen_file("MOXPEEK.ANS"), ScreenFile::Shown);
    EXPECT_EQ(console.output, "abc");
}

// Line feeds make the output longer than the input: 2 * SCREEN_PIECE + 1 of them leave as 4 *
// SCREEN_PIECE + 2 bytes, and still no write may pass one piece. In the last case the first line
// feed is the final byte of the first piece, so its CR fills the piece and its LF no longer fits.
TEST_F(ScreenFileTest, LineEndsAcrossPiecesLeaveAsCrLfInPiecesOfAtMostOnePiece) {
    std::string lines;
    while (lines.size() < 2 * SCREEN_PIECE + 7) {
        lines += "\xdb\xb1 row\n";
    }
    const std::string cases[] = {
        std::string(2 * SCREEN_PIECE + 1, '\n'),  // every byte grows
        lines,
        "\n",
        std::string(SCREEN_PIECE - 1, 'x') + "\n\n" + std::string(SCREEN_PIECE, 'y'),
    };
    for (const std::string& art : cases) {
        SCOPED_TRACE(art.size());
        console.clear();
        files.files["MOXPEEK.ANS"] = art;
        EXPECT_EQ(show_screen_file("MOXPEEK.ANS"), ScreenFile::Shown);
        std::string expected;
        // The expected text is made a byte at a time, with no notion of pieces, so a line end lost
        // or doubled where two pieces meet differs from it.
        for (char c : art) {
            expected += c == '\n' ? "\r\n" : std::string(1, c);
        }
        EXPECT_EQ(console.output, expected);
        for (const auto& write : console.writes) {
            EXPECT_LE(write.size(), SCREEN_PIECE);
        }
    }
}

TEST_F(ScreenFileTest, ALargeFileLeavesAPieceAtATime) {
    const std::string art(3 * SCREEN_PIECE + 5, '\xb1');
    files.files["MOXPEEK.ANS"] = art;
    EXPECT_EQ(show_screen_file("MOXPEEK.ANS"), ScreenFile::Shown);
    EXPECT_EQ(console.output, art);
    // Four writes are the fewest that can carry three pieces and 5 bytes. One write would mean the
    // file was gathered first, and more than four that pieces leave partly filled.
    ASSERT_EQ(console.writes.size(), 4u);
    for (const auto& write : console.writes) {
        EXPECT_LE(write.size(), SCREEN_PIECE);
    }
}

}  // namespace
}  // namespace moxpeek::testing

namespace moxpeek::testing {
namespace {

class DosNamesTest : public FakePlatformTest {};

// The exact names are tried first, glued and then with a separator, and other spellings only if no
// exact name is there. An exact name that exists but cannot be opened ends the search, while a
// differently spelt one is passed over for the next. "User.Lst" comes before "user.lst" because
// "U" is 0x55 and "u" is 0x75.
TEST_F(DosNamesTest, UserFileFoundWhateverItsCaseAndSeparator) {
    const struct {
        const char* name;
        const char* data_directory;
        std::vector<std::string> present;     // files holding the record for user 0
        std::vector<std::string> unopenable;  // listed, but not files
        std::string chosen;                   // "" when none should be found
    } cases[] = {
        {"exact name", "/bbs/data/", {"/bbs/data/USER.LST", "/bbs/data/user.lst"}, {}, "/bbs/data/USER.LST"},
        {"lower case", "/bbs/data/", {"/bbs/data/user.lst"}, {}, "/bbs/data/user.lst"},
        {"mixed case", "/bbs/data/", {"/bbs/data/User.Lst"}, {}, "/bbs/data/User.Lst"},
        {"a directory of that name is passed over",
         "/bbs/data/",
         {"/bbs/data/user.lst"},
         {"/bbs/data/USER.lst"},
         "/bbs/data/user.lst"},
        {"an exact name that cannot be read keeps the others out",
         "/bbs/data/",
         {"/bbs/data/user.lst"},
         {"/bbs/data/USER.LST"},
         ""},
        {"of two other spellings, the first in byte order",
         "/bbs/data/",
         {"/bbs/data/user.lst", "/bbs/data/User.Lst"},
         {},
         "/bbs/data/User.Lst"},
        {"no such file", "/bbs/data/", {"/bbs/data/USERS.LST"}, {}, ""},
        {"no final separator", "/bbs/data", {"/bbs/data/USER.LST"}, {}, "/bbs/data/USER.LST"},
        {"no final separator, lower case", "/bbs/data", {"/bbs/data/user.lst"}, {}, "/bbs/data/user.lst"},
        {"the glued name still wins",
         "/bbs/data",
         {"/bbs/dataUSER.LST", "/bbs/data/USER.LST"},
         {},
         "/bbs/dataUSER.LST"},
        {"a DOS path is glued only", "C:\\PCB\\", {"C:\\PCB\\USER.LST"}, {}, "C:\\PCB\\USER.LST"},
        {"current directory", "", {"user.lst"}, {}, "user.lst"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the record and the files of the row before must go: an old file would match another
        // spelling, and an old record would name a file that this row never read.
        host = HostData{};
        files.files.clear();
        files.unopenable = c.unopenable;
        for (const auto& path : c.present) {
            files.files[path] = path + std::string(1024, '\0');  // the record names its file
        }
        std::strcpy(host.data_directory, c.data_directory);
        EXPECT_EQ(read_user_record(), !c.chosen.empty());
        // The path and the NUL after it are the start of the record, so read as a text it tells
        // which file was chosen. For a row that finds none, the record must still be empty.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(host.user_record)), c.chosen);
    }
}

TEST_F(DosNamesTest, ScreenFileFoundWhateverItsCase) {
    files.files["moxpeek.ans"] = "lower";
    EXPECT_EQ(show_screen_file("MOXPEEK.ANS"), ScreenFile::Shown);
    // The other spelling stays in place while the exact one is added, so the second showing proves
    // that the exact name is preferred and not just that it is found.
    files.files["MOXPEEK.ANS"] = "exact";
    EXPECT_EQ(show_screen_file("MOXPEEK.ANS"), ScreenFile::Shown);
    EXPECT_EQ(console.output, "lowerexact");
}

TEST_F(DosNamesTest, AScreenFileNameThatIsNoFileKeepsOtherSpellingsOut) {
    files.unopenable = {"MOXPEEK.ANS"};  // a directory, say
    files.files["moxpeek.ans"] = "lower";
    EXPECT_EQ(show_screen_file("MOXPEEK.ANS"), ScreenFile::Unreadable);
    EXPECT_EQ(console.output, "");
}

}  // namespace
}  // namespace moxpeek::testing
