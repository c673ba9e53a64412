// The default page says what each value is: the host whose files are the
// door's own format (its drop file written as CHAIN.TXT, its USER.LST of
// 1,024-byte records), a caller given a distinct value in every field, and
// each value read off the drawn page beside the label the default screen
// gives its place.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "e2e/expect.hpp"

namespace moxpeek::e2e {
namespace {

// Record 2 of the trial: what the host keeps at each offset the page reads.
UserRecord night_owl() {
    UserRecord r;
    r.text(0, "NIGHT OWL")
        .text(116, "New York")
        .text(174, "01/03/27")
        .u8(496, 'M')
        .u8(575, 0)
        .u8(584, 10)
        .u8(585, 20)
        .u8(628, 1)
        .u16(688, 1)
        .u16(690, 0)
        .u16(694, 11)
        .u16(696, 3)
        .u16(698, 4)
        .u16(714, 21)
        .u16(716, 22)
        .u16(718, 38400)
        .u16(720, 31)
        .u16(722, 5)
        .u32(788, 700)
        .u32(792, 800)
        .f32(876, 4500.0f);
    return r;
}

// The text a terminal shows for the page: rows of 80 columns, as the
// cursor moves, colours aside. The default page and the values use only
// these few controls.
std::vector<std::string> drawn_rows(const std::string& bytes) {
    std::vector<std::string> rows(25, std::string(80, ' '));
    std::size_t row = 0, column = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) {
                ++end;
            }
            const std::string parameters = bytes.substr(i + 2, end - i - 2);
            if (end < bytes.size() && (bytes[end] == 'H' || bytes[end] == 'f')) {
                const std::size_t semicolon = parameters.find(';');
                row = parameters.empty() ? 0 : std::stoul(parameters.substr(0, semicolon)) - 1;
                column = semicolon == std::string::npos ? 0 : std::stoul(parameters.substr(semicolon + 1)) - 1;
            } else if (end < bytes.size() && bytes[end] == 'J') {
                rows.assign(25, std::string(80, ' '));
            }
            i = end;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            row = std::min<std::size_t>(row + 1, 24);
        } else if (static_cast<unsigned char>(c) >= 0x20 && column < 80) {
            rows[row][column++] = c;
        }
    }
    return rows;
}

// A row's label for the value at `column`: the words before the dotted
// leader and colon that end two columns before it, from the label's start
// at the page's left or right half.
std::string label_before(const std::string& row, int column) {
    const std::size_t colon = static_cast<std::size_t>(column - 3);
    if (row[colon] != ':') {
        return "<no colon before column " + std::to_string(column) + ">";
    }
    std::size_t start = row.rfind("  ", colon);
    std::string words = row.substr(start + 2, colon - start - 2);
    const std::size_t leader = words.find(" \xfa");
    return words.substr(0, leader);
}

// A row's value at `column`: its bytes up to two blanks or the frame.
std::string value_at(const std::string& row, int column) {
    const std::string rest = row.substr(static_cast<std::size_t>(column - 1));
    const std::size_t end = rest.find_first_of("\xba");
    std::string value = rest.substr(0, end);
    const std::size_t blanks = value.find("  ");
    value = value.substr(0, blanks);
    while (!value.empty() && value.back() == ' ') {
        value.pop_back();
    }
    return value;
}

TEST(PageWords, EachValueBesideTheLabelThatSaysWhatItIs) {
    HostInstall install;
    install.set_users({UserRecord{}, UserRecord{}, night_owl()});
    std::string data_directory = install.data_directory;
    data_directory.pop_back();  // as the host writes it
    const std::string chain =
        install.dir.write("CHAIN.TXT", testing::chain_txt(data_directory, {{1, "2"}, {2, "NIGHT OWL"}}));
    std::ifstream screen(MOXPEEK_DEFAULT_SCREEN, std::ios::binary);
    install.set_screen(std::string(std::istreambuf_iterator<char>(screen), {}));

    DoorProcess door(Line::Terminal, {chain}, install.dir.path());
    ASSERT_TRUE(door.wait_for(PROMPT));
    door.type("yx");
    const Finished end = door.finish();
    EXPECT_EQ(end.status, 0);
    const std::size_t page_end = end.output.rfind("\x1b[22;35H");
    ASSERT_NE(page_end, std::string::npos) << end.output;
    const std::vector<std::string> rows = drawn_rows(end.output.substr(0, page_end));

    // The place's row and column, as the door writes there, and what the
    // host keeps at the offset read for it.
    const struct {
        int row, column;
        const char* label;
        const char* value;
    } places[] = {
        {5, 23, "System", "Harbor Light BBS"},
        {9, 20, "Caller", "NIGHT OWL #2"},
        {10, 23, "Calling from", "New York"},
        {11, 26, "Messages posted", "11"},
        {12, 24, "Speed", "38400bps"},
        {13, 25, "Uploaded", "700K"},
        {14, 25, "Downloaded", "800K"},
        {15, 28, "Time online", "75 minutes"},
        {16, 25, "Mail forward", "1@0"},
        {17, 22, "Total calls", "31"},
        {18, 22, "Mail sent", "12"},
        {11, 52, "Sex", "M"},
        {12, 52, "Age", "0"},
        {13, 63, "Security level", "10"},
        {14, 70, "Transfer level", "20"},
        {15, 63, "Files uploaded", "21"},
        {16, 63, "Files downloaded", "22"},
        {17, 59, "Last call", "01/03/27"},
        {18, 61, "Mail waiting", "1"},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.label);
        const std::string& row = rows[static_cast<std::size_t>(p.row - 1)];
        EXPECT_EQ(label_before(row, p.column), p.label) << row;
        EXPECT_EQ(value_at(row, p.column), p.value) << row;
    }
}

}  // namespace
}  // namespace moxpeek::e2e
