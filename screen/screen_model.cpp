/*
 * Turns a stream of bytes into a grid of cells with a small state machine: feed sorts each byte by
 * state_ into a glyph to draw, a control to act on or a part of an escape sequence. The state
 * lasts between calls, so a sequence may be split over two pieces. Rows and columns count from 1
 * and every cursor move keeps them inside the grid, which draw and erase rely on when they index
 * cells_ unchecked. Two flags, wrap_pending_ and wrapped_at_once_, carry a filled row over to
 * whatever comes next, and find notes events by art row.
 */
#include "screen/screen_model.hpp"

#include <algorithm>

namespace moxpeek {

namespace {

constexpr unsigned char ESC = 0x1b;
constexpr unsigned char CTRL_Z_BYTE = 0x1a;
constexpr int TAB_WIDTH = 8;

}  // namespace

const char* terminal_kind_name(TerminalKind kind) {
    return kind == TerminalKind::AnsiBbs ? "ANSI-BBS" : "VT";
}

// rows_ is raised to at least 1 before cells_ is sized from it, so there is always a bottom row to
// scroll and to clamp to.
ScreenModel::ScreenModel(TerminalKind kind, int rows)
    : kind_(kind),
      rows_(std::max(rows, 1)),
      cells_(static_cast<std::size_t>(rows_) * COLUMNS),
      delayed_wrap_(kind == TerminalKind::Vt) {}

// Only a kind's first finding is stored; later ones just raise its count, and a repeat on the row
// last noted is dropped. Blink met on rows 3, 3 and 4 stores row 3 and counts 2.
void ScreenModel::find(Finding::Kind kind, std::uint64_t row) {
    if (rows_found_[kind] == 0) {
        findings_.push_back({kind, row});
    } else if (row == last_row_found_[kind]) {
        return;
    }
    ++rows_found_[kind];
    last_row_found_[kind] = row;
}

// ------------------------------------------------------------ the cursor

void ScreenModel::scroll_up() {
    // The ranges overlap, which std::move allows when copying towards the front. With a single row
    // nothing moves and the fill alone blanks it.
    std::move(cells_.begin() + COLUMNS, cells_.end(), cells_.begin());
    std::fill(cells_.end() - COLUMNS, cells_.end(), Cell{' ', pen_.foreground, pen_.background});
    // Keeps art_row growing while row_ stays at the bottom: row 25 after one scroll is art row 26.
    ++scrolled_;
}

void ScreenModel::line_feed() {
    if (wrapped_at_once_) {
        // The row is behind the cursor already: this line end leaves the
        // row it moved to blank. Found at the row the art filled.
        find(Finding::LineEndAfterWrap, art_row() - 1);
        wrapped_at_once_ = false;
    }
    wrap_pending_ = false;
    if (row_ < rows_) {
        ++row_;
        return;
    }
    // Noted before scrolling, as art_row is one higher afterwards.
    find(Finding::Scroll, art_row());
    scroll_up();
}

void ScreenModel::reverse_line_feed() {
    wrap_pending_ = wrapped_at_once_ = false;
    if (row_ > 1) {
        --row_;
        return;
    }
    // Copied from the back, since the rows move down over themselves. scrolled_ counts upward
    // scrolls only and is left alone.
    std::move_backward(cells_.begin(), cells_.end() - COLUMNS, cells_.end());
    std::fill(cells_.begin(), cells_.begin() + COLUMNS, Cell{' ', pen_.foreground, pen_.background});
}

void ScreenModel::draw(unsigned char glyph) {
    // The wrap held back at column 80 happens now, through line_feed, so on the bottom row it
    // scrolls and is noted as a Scroll.
    if (wrap_pending_) {
        column_ = 1;
        line_feed();
    }
    wrapped_at_once_ = false;
    Cell& c = cells_[static_cast<std::size_t>(row_ - 1) * COLUMNS + static_cast<std::size_t>(column_ - 1)];
    // Takes the pen's colours and attributes whole, then sets the glyph in the cell, leaving the
    // pen's own glyph blank.
    c = pen_;
    c.glyph = glyph;
    lowest_ = std::max(lowest_, art_row());
    rightmost_ = std::max(rightmost_, column_);
    if (column_ < COLUMNS) {
        ++column_;
        return;
    }
    if (!autowrap_) {
        return;  // the last column is written over
    }
    if (delayed_wrap_) {
        wrap_pending_ = true;
        return;
    }
    // At once: to the next row, scrolling from the bottom one.
    column_ = 1;
    // With 25 rows, filling row 25 leaves row_ at 25 and raises scrolled_; filling row 24 raises
    // row_. Either way art_row goes up by one, which line_feed counts on when it subtracts 1.
    if (row_ == rows_) {
        find(Finding::BottomRightScroll, art_row());
        scroll_up();
    } else {
        ++row_;
    }
    wrapped_at_once_ = true;
}

void ScreenModel::control(unsigned char byte) {
    switch (byte) {
    case '\r':
        column_ = 1;
        // wrapped_at_once_ stays set: in a CR LF after a filled row it is the LF that leaves the
        // blank row, and line_feed must still see the flag.
        wrap_pending_ = false;
        break;
    case '\n':
    case '\v':
    case '\f':
        line_feed();
        break;
    case '\b':
        column_ = std::max(column_ - 1, 1);
        wrap_pending_ = wrapped_at_once_ = false;
        break;
    case '\t':
        // Stops are at columns 9, 17 and so on: columns 1 to 8 go to 9, while 73 and beyond would
        // reach 81 and stay at 80.
        column_ = std::min((column_ - 1) / TAB_WIDTH * TAB_WIDTH + TAB_WIDTH + 1, COLUMNS);
        wrap_pending_ = wrapped_at_once_ = false;
        break;
    case CTRL_Z_BYTE:
        if (kind_ == TerminalKind::AnsiBbs) {
            // Noted first, because drawing can move the cursor to another row.
            find(Finding::CtrlZDrawn, art_row());
            draw(CTRL_Z_BYTE);  // code page 437's right arrow
        }
        break;
    case ESC:
        state_ = State::Escape;
        break;
    default:
        break;  // a bell, a NUL: nothing on the screen
    }
}

// ------------------------------------------------------------- sequences

int ScreenModel::parameter(std::size_t n, int otherwise) const {
    // A missing parameter and a zero both give the default, so ESC[;5H means row 1, column 5.
    return n < parameter_count_ && parameters_[n] > 0 ? parameters_[n] : otherwise;
}

void ScreenModel::erase(int from_row, int from_column, int to_row, int to_column) {
    const Cell blank{' ', pen_.foreground, pen_.background};
    const auto at = [](int row, int column) {
        return static_cast<std::size_t>(row - 1) * COLUMNS + static_cast<std::size_t>(column - 1);
    };
    // Blanks one unbroken run of cells, both ends included, so the start must not come after the
    // end. From row 2, column 5 to row 3, column 10 is offsets 84 to 169.
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(at(from_row, from_column)),
              cells_.begin() + static_cast<std::ptrdiff_t>(at(to_row, to_column)) + 1, blank);
}

void ScreenModel::escape(unsigned char final) {
    state_ = State::Text;
    switch (final) {
    case '[':
        state_ = State::Csi;
        parameter_count_ = 0;
        // Digits are added onto what a slot holds, so values left from the last sequence would
        // corrupt this one.
        std::fill(std::begin(parameters_), std::end(parameters_), 0);
        marker_ = 0;
        break;
    case '7':
        saved_row_ = row_;
        saved_column_ = column_;
        break;
    case '8':
        row_ = saved_row_;
        column_ = saved_column_;
        wrap_pending_ = wrapped_at_once_ = false;
        break;
    case 'D':  // index: down a row, scrolling at the bottom
        line_feed();
        break;
    case 'E':  // next line
        column_ = 1;
        line_feed();
        break;
    case 'M':  // reverse index
        reverse_line_feed();
        break;
    default:
        break;
    }
}

void ScreenModel::graphic_rendition() {
    if (parameter_count_ == 0) {
        pen_ = Cell{};
        return;
    }
    // The count can stand one above MAX_PARAMETERS, hence the second bound. Parameters apply in
    // order: 0;1;33 resets the pen, then sets bold and foreground 3.
    for (std::size_t n = 0; n < parameter_count_ && n < MAX_PARAMETERS; ++n) {
        const int p = parameters_[n];
        if (p == 0) {
            pen_ = Cell{};
        } else if (p == 1) {
            pen_.bold = true;
        } else if (p == 22) {
            pen_.bold = false;
        } else if (p == 5) {
            pen_.blink = true;
            find(Finding::Blink, art_row());
        } else if (p == 25) {
            pen_.blink = false;
        } else if (p == 7) {
            // A cell has no reverse attribute, so the colours are swapped at once: 7 on 0 becomes
            // 0 on 7.
            std::swap(pen_.foreground, pen_.background);
        } else if (p >= 30 && p <= 37) {
            pen_.foreground = static_cast<std::uint8_t>(p - 30);
        } else if (p == 39) {
            pen_.foreground = 7;
        } else if (p >= 40 && p <= 47) {
            pen_.background = static_cast<std::uint8_t>(p - 40);
        } else if (p == 49) {
            pen_.background = 0;
        }
    }
}

void ScreenModel::sequence(unsigned char final) {
    state_ = State::Text;
    // Marked sequences return before the switch, so a private one ending in J or K erases nothing.
    if (marker_ == '?') {
        for (std::size_t n = 0; n < parameter_count_ && n < MAX_PARAMETERS; ++n) {
            if (parameters_[n] == 7 && (final == 'h' || final == 'l')) {
                autowrap_ = final == 'h';
            } else if (parameters_[n] == 33 && final == 'h') {
                find(Finding::BrightBackgrounds, art_row());
            }
        }
        return;
    }
    if (marker_ == '=') {
        // SyncTERM's last column flag: with it, the wrap waits as VT's does.
        if (parameter(0, 0) == 4 && (final == 'h' || final == 'l')) {
            delayed_wrap_ = final == 'h';
        }
        return;
    }
    if (marker_ != 0) {
        return;
    }
    const int n = parameter(0, 1);
    // Only cursor moves drop the wrap flags. A colour change between a filled row and its line end
    // must keep them, or the blank row would go unnoticed.
    bool moved = true;
    switch (final) {
    case 'H':
    case 'f':
        row_ = std::clamp(parameter(0, 1), 1, rows_);
        column_ = std::clamp(parameter(1, 1), 1, COLUMNS);
        break;
    case 'A':
        row_ = std::max(row_ - n, 1);
        break;
    case 'B':  // moves down stop at the bottom row: they never scroll
        row_ = std::min(row_ + n, rows_);
        break;
    case 'C':
        column_ = std::min(column_ + n, COLUMNS);
        break;
    case 'D':
        column_ = std::max(column_ - n, 1);
        break;
    case 'E':
        row_ = std::min(row_ + n, rows_);
        column_ = 1;
        break;
    case 'F':
        row_ = std::max(row_ - n, 1);
        column_ = 1;
        break;
    case 'G':
        column_ = std::clamp(n, 1, COLUMNS);
        break;
    case 'd':
        row_ = std::clamp(n, 1, rows_);
        break;
    case 's':
        saved_row_ = row_;
        saved_column_ = column_;
        moved = false;
        break;
    case 'u':
        row_ = saved_row_;
        column_ = saved_column_;
        break;
    case 'J': {
        const int which = parameter(0, 0);
        if (which == 2) {
            // Noted before the cursor is homed, so the row is where the art stood when it cleared.
            find(Finding::ClearScreen, art_row());
            erase(1, 1, rows_, COLUMNS);
            if (kind_ == TerminalKind::AnsiBbs) {
                row_ = column_ = 1;  // ANSI.SYS's clear homes the cursor
            } else {
                moved = false;
            }
        } else if (which == 1) {
            erase(1, 1, row_, column_);
            moved = false;
        } else {
            erase(row_, column_, rows_, COLUMNS);
            moved = false;
        }
        break;
    }
    case 'K': {
        const int which = parameter(0, 0);
        // 0 erases from the cursor to the row's end, 1 from its start through the cursor, and
        // other values the whole row.
        erase(row_, which == 0 ? column_ : 1, row_, which == 1 ? column_ : COLUMNS);
        moved = false;
        break;
    }
    case 'm':
        graphic_rendition();
        moved = false;
        break;
    default:
        moved = false;
        break;
    }
    if (moved) {
        wrap_pending_ = wrapped_at_once_ = false;
    }
}

void ScreenModel::feed(std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (state_) {
        case State::Escape:
            if (byte == ESC) {
                continue;  // a new one begins
            }
            if (byte < 0x20) {
                // state_ is still Escape afterwards, so the next byte continues the sequence.
                control(byte);  // acted on inside the sequence
                continue;
            }
            escape(byte);
            continue;
        case State::Csi:
            if (byte == ESC) {
                state_ = State::Escape;  // an unfinished sequence gives way to a new one
            } else if (byte < 0x20) {
                control(byte);
                if (state_ == State::Text) {
                    state_ = State::Csi;  // a control acted on, the sequence goes on
                }
            } else if (byte >= '0' && byte <= '9') {
                parameter_count_ = std::max<std::size_t>(parameter_count_, 1);
                if (parameter_count_ <= MAX_PARAMETERS) {
                    int& p = parameters_[parameter_count_ - 1];
                    // Capping after each digit keeps the product, and later sums with a row or
                    // column, within an int.
                    p = std::min(p * 10 + (byte - '0'), LARGEST_PARAMETER);
                }
            } else if (byte == ';') {
                // The count stops at one past the array, a value that makes further digits be
                // ignored instead of written out of bounds. In 1;33 the semicolon takes it from 1
                // to 2, and 33 lands in the second slot.
                parameter_count_ = std::min(std::max<std::size_t>(parameter_count_, 1) + 1, MAX_PARAMETERS + 1);
            } else if (byte >= 0x3c && byte <= 0x3f) {
                marker_ = byte;  // '?', '=', '<', '>': a private sequence
            } else if (byte >= 0x40 && byte <= 0x7e) {
                sequence(byte);
            } else if (byte > 0x7e) {
                state_ = State::Text;  // no sequence after all
            }
            continue;
        case State::Text:
            break;
        }
        // Bytes from 0x80 up are drawn like printable ones; 0x7f is dropped.
        if (byte < 0x20) {
            control(byte);
        } else if (byte != 0x7f) {
            draw(byte);
        }
    }
}

}  // namespace moxpeek
