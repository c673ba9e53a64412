// The caller's screen as their terminal draws the door's bytes: the cells
// it ends with, and what on the way would move the page off its places.
// One model of the two kinds of terminal callers have, told apart by a
// setting: --check words what it finds, the preview draws its cells.
//
// ANSI-BBS (SyncTERM as it starts, DOS ANSI.SYS, the DOS door's console):
// a character written in column 80 moves the cursor to the next row at
// once, and one written in the bottom-right cell scrolls the screen; ESC[2J
// homes the cursor; a Ctrl-Z is drawn, as code page 437's arrow.
// VT (ECMA-48: xterm, PuTTY, tmux, the Linux console): the wrap waits for
// the next character, and a CR or LF in between cancels it; ESC[2J leaves
// the cursor where it is; a Ctrl-Z is no character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moxpeek {

enum class TerminalKind { AnsiBbs, Vt };

// "ANSI-BBS", "VT": for the sysop.
const char* terminal_kind_name(TerminalKind kind);

class ScreenModel {
public:
    static constexpr int COLUMNS = 80;

    // A cell: its code page 437 glyph and its colours, as SGR sets them.
    struct Cell {
        unsigned char glyph = ' ';
        std::uint8_t foreground = 7;  // 0 to 7
        std::uint8_t background = 0;  // 0 to 7
        bool bold = false;
        bool blink = false;
    };

    // What the model met that a sysop should hear of. `row` is the art's
    // row: the screen's row, counted on past the bottom as the screen
    // scrolls.
    struct Finding {
        enum Kind {
            LineEndAfterWrap,   // a row filled to column 80, then a line end: a blank row
            BottomRightScroll,  // the bottom-right cell written: the screen scrolled
            Scroll,             // a line end on the bottom row: the screen scrolled
            ClearScreen,        // ESC[2J
            CtrlZDrawn,         // a Ctrl-Z drawn as a character
            Blink,              // ESC[5m
            BrightBackgrounds,  // CSI ?33h: iCE colours, which outlive the door
        } kind;
        std::uint64_t row;
    };
    static constexpr std::size_t FINDING_KINDS = Finding::BrightBackgrounds + 1;

    ScreenModel(TerminalKind kind, int rows);

    // The bytes as the caller's terminal receives them.
    void feed(std::string_view bytes);

    TerminalKind kind() const { return kind_; }
    int rows() const { return rows_; }
    const Cell& cell(int row, int column) const {
        return cells_[static_cast<std::size_t>(row - 1) * COLUMNS + static_cast<std::size_t>(column - 1)];
    }
    // The first finding of each kind, in the order met, and at how many
    // rows that kind was met in all (a row counted once, however often):
    // art of any size keeps a few of them, not one for each row.
    const std::vector<Finding>& findings() const { return findings_; }
    std::uint64_t rows_found(Finding::Kind kind) const { return rows_found_[kind]; }
    // The lowest art row drawn on, and the rightmost column.
    std::uint64_t rows_reached() const { return lowest_; }
    int columns_reached() const { return rightmost_; }
    std::uint64_t scrolled() const { return scrolled_; }

private:
    void find(Finding::Kind kind, std::uint64_t row);
    void control(unsigned char byte);
    void draw(unsigned char glyph);
    void line_feed();
    void reverse_line_feed();
    void scroll_up();
    void escape(unsigned char final);
    void sequence(unsigned char final);
    void graphic_rendition();
    void erase(int from_row, int from_column, int to_row, int to_column);
    int parameter(std::size_t n, int otherwise) const;
    std::uint64_t art_row() const { return static_cast<std::uint64_t>(row_) + scrolled_; }

    TerminalKind kind_;
    int rows_;
    std::vector<Cell> cells_;
    Cell pen_;  // the colours the next character is drawn in
    int row_ = 1, column_ = 1;
    int saved_row_ = 1, saved_column_ = 1;
    bool wrap_pending_ = false;  // VT: the cursor stands past column 80
    // ANSI-BBS: the last character went in column 80 and moved the cursor
    // to the next row, which a line end now would leave blank.
    bool wrapped_at_once_ = false;
    bool autowrap_ = true;
    bool delayed_wrap_;  // VT's wrap, or SyncTERM's with its last column flag
    std::uint64_t scrolled_ = 0, lowest_ = 0;
    int rightmost_ = 0;
    std::vector<Finding> findings_;
    std::uint64_t rows_found_[FINDING_KINDS] = {};
    std::uint64_t last_row_found_[FINDING_KINDS] = {};

    // An escape sequence under way.
    enum class State { Text, Escape, Csi } state_ = State::Text;
    static constexpr std::size_t MAX_PARAMETERS = 16;
    static constexpr int LARGEST_PARAMETER = 9999;  // saturates: no count overflows
    int parameters_[MAX_PARAMETERS] = {};
    std::size_t parameter_count_ = 0;
    unsigned char marker_ = 0;  // '?', '=': a private sequence
};

}  // namespace moxpeek
