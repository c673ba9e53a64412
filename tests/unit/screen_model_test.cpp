// The caller's screen as each kind of terminal draws bytes: where the
// characters land, what scrolls, and what the model finds on the way.
#include "screen/screen_model.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moxpeek::testing {
namespace {

// Row `row` of the model's screen as text, its blanks on the right cut.
std::string text_of(const ScreenModel& screen, int row) {
    std::string text;
    for (int column = 1; column <= ScreenModel::COLUMNS; ++column) {
        text += static_cast<char>(screen.cell(row, column).glyph);
    }
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the row comes
    // out as an empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Only the empty rows at the bottom are dropped. A blank row between two others stays as "", which
// is how the cases tell a line end that left a blank row from one that did not.
std::vector<std::string> rows_of(const ScreenModel& screen) {
    std::vector<std::string> rows;
    for (int row = 1; row <= screen.rows(); ++row) {
        rows.push_back(text_of(screen, row));
    }
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

using Kind = ScreenModel::Finding::Kind;

// Each case is drawn once as ANSI-BBS and once as VT, and the expected rows are written out for
// both even where they agree, so that a change meant for one kind cannot slip into the other.
TEST(ScreenModel, EachKindDrawsAsItsTerminalsDo) {
    const std::string row80(80, '#');
    // Traced for CHA, VPA, CNL and CPL: x goes to column 5 of row 1, row 3 is taken with the
    // column kept so y lands in column 6, z starts row 4, and two rows up from there w starts row
    // 2. Where a letter from a to f follows a hex escape the literal is split, or the letter would
    // be read as part of the escape.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> ansi_bbs, vt;  // the screen's rows, 4 of them
    } cases[] = {
        {"a full row and a line end: ANSI-BBS has wrapped already",
         row80 + "\r\nnext",
         {row80, "", "next"},
         {row80, "next"}},
        {"ESC[2J homes the cursor on ANSI-BBS only", "ab\x1b[2Jc", {"c"}, {"  c"}},
        {"a Ctrl-Z is drawn on ANSI-BBS only",
         "a\x1a"
         "b",
         {"a\x1a"
          "b"},
         {"ab"}},
        {"CHA, VPA, CNL and CPL",
         "\x1b[5Gx\x1b[3dy\x1b[Ez\x1b[2Fw",
         {"    x", "w", "     y", "z"},
         {"    x", "w", "     y", "z"}},
        {"saved and restored, both ways",
         "ab\x1b[s\x1b[3;1Hc\x1b[udE\x1b"
         "7\x1b[4;1Hf\x1b"
         "8g",
         {"abdEg", "", "c", "f"},
         {"abdEg", "", "c", "f"}},
        {"an ESC inside a sequence begins a new one", "\x1b[3\x1b[2;2Hx", {"", " x"}, {"", " x"}},
        {"a control inside a sequence is acted on", "ab\x1b[\r2Cx", {"abx"}, {"abx"}},
        {"tabs stop at column 80 and do not wrap",
         "a\tb\t\t\t\t\t\t\t\t\tc",
         {"a       b" + std::string(70, ' ') + "c"},
         {"a       b" + std::string(70, ' ') + "c"}},
        {"no wrap with ?7l", "\x1b[?7l" + row80 + "xy", {std::string(79, '#') + "y"}, {std::string(79, '#') + "y"}},
        {"SyncTERM's last column flag waits as VT does",
         "\x1b[=4h" + row80 + "\r\nnext",
         {row80, "next"},
         {row80, "next"}},
        {"reverse index at the top pushes the rows down", "top\x1b[1;1H\x1bMnew", {"new", "top"}, {"new", "top"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const TerminalKind kind : {TerminalKind::AnsiBbs, TerminalKind::Vt}) {
            SCOPED_TRACE(terminal_kind_name(kind));
            // The screen is new for each kind, so no cursor, mode or saved position is left from
            // the drawing before.
            ScreenModel screen(kind, 4);
            screen.feed(c.bytes);
            EXPECT_EQ(rows_of(screen), kind == TerminalKind::AnsiBbs ? c.ansi_bbs : c.vt);
        }
    }
}

// Findings carry the row they were met on. With three rows, four lines of text scroll once, at the
// line end of row 3.
TEST(ScreenModel, WhatMovesThePageIsFoundAtItsRow) {
    const std::string row80(80, '#');
    const struct {
        const char* name;
        TerminalKind kind;
        std::string bytes;
        std::vector<std::pair<Kind, std::uint64_t>> found;
    } cases[] = {
        {"a full row and a line end, ANSI-BBS", TerminalKind::AnsiBbs, row80 + "\r\n", {{Kind::LineEndAfterWrap, 1}}},
        {"the same, VT: the line end cancels the wrap", TerminalKind::Vt, row80 + "\r\n", {}},
        {"the bottom-right cell, ANSI-BBS", TerminalKind::AnsiBbs, "\x1b[3;1H" + row80, {{Kind::BottomRightScroll, 3}}},
        {"the bottom-right cell, VT", TerminalKind::Vt, "\x1b[3;1H" + row80, {}},
        {"a line end on the bottom row", TerminalKind::Vt, "1\r\n2\r\n3\r\n4", {{Kind::Scroll, 3}}},
        {"a clear", TerminalKind::Vt, "\r\n\x1b[2J", {{Kind::ClearScreen, 2}}},
        {"a Ctrl-Z, ANSI-BBS", TerminalKind::AnsiBbs, "\x1a", {{Kind::CtrlZDrawn, 1}}},
        {"blinking, then bright backgrounds",
         TerminalKind::AnsiBbs,
         "\x1b[5m\x1b[?33h",
         {{Kind::Blink, 1}, {Kind::BrightBackgrounds, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenModel screen(c.kind, 3);
        screen.feed(c.bytes);
        // Kind and row are copied out in the order found and compared as one list, so a finding
        // too many fails a case as surely as a missing one.
        std::vector<std::pair<Kind, std::uint64_t>> found;
        for (const auto& f : screen.findings()) {
            found.emplace_back(f.kind, f.row);
        }
        EXPECT_EQ(found, c.found);
    }
}

TEST(ScreenModel, ScrolledRowsAreCountedOnAndAttributesKept) {
    ScreenModel screen(TerminalKind::Vt, 2);
    // On two rows the second and third line ends each scroll one row off: a and b are gone, c and
    // d are left, and the row reached is 2 scrolled + 2 = 4.
    screen.feed("a\r\nb\r\nc\r\n\x1b[1;31;44md");
    EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(screen.scrolled(), 2u);
    EXPECT_EQ(screen.rows_reached(), 4u);
    const ScreenModel::Cell& d = screen.cell(2, 1);
    EXPECT_TRUE(d.bold);
    // The colours are kept as the last digit of the SGR codes: 31 gives foreground 1, 44 gives
    // background 4.
    EXPECT_EQ(d.foreground, 1);
    EXPECT_EQ(d.background, 4);
}

TEST(ScreenModel, ParametersSaturate) {
    // Numbers and separators past any count (2^31 of them overflowed an
    // int once): the sequence still ends, the cursor on the screen.
    ScreenModel screen(TerminalKind::Vt, 25);  // VT: the bottom-right cell scrolls nothing
    // Both numbers are far too large and are held to the screen's edges, row 25 and column 80, so
    // the x stands after 79 blanks.
    screen.feed("\x1b[" + std::string(100000, '9') + ";" + std::string(100000, '9') + "Hx");
    EXPECT_EQ(text_of(screen, 25), std::string(79, ' ') + "x");
    // Past the parameters a sequence keeps, the rest count for nothing.
    screen.feed("\x1b[2" + std::string(100000, ';') + "99Hy");
    // Only the 2 counts: it is the row, the empty second parameter means column 1, and the 99
    // comes far too late to move the cursor.
    EXPECT_EQ(text_of(screen, 2), "y");
}

}  // namespace
}  // namespace moxpeek::testing
