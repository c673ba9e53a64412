// Where a screen file's art reaches on the caller's screen, as a terminal
// draws it after the door's clear: for --check, which warns of art that
// would scroll the page out from under the values.
#pragma once

#include <cstdint>
#include <string_view>

namespace moxpeek {

class ArtExtent {
public:
    static constexpr int COLUMNS = 80;

    // `rows`: the screen's height, whose bottom line a line feed scrolls.
    explicit ArtExtent(int rows) : rows_(rows) {}

    // The art's next bytes, as the door sends them (each line feed as CR LF).
    void feed(std::string_view bytes);

    // The lowest row drawn on, counted from 1, a scrolled screen's rows
    // counted on below its last.
    std::uint64_t rows_reached() const { return lowest_; }
    int columns_reached() const { return rightmost_; }  // the rightmost column drawn on
    // The art's line (its line feeds counted from 1) at which the screen
    // first scrolls; 0 when it never does.
    std::uint64_t first_scroll_line() const { return first_scroll_line_; }
    std::uint64_t scrolls() const { return scrolls_; }

private:
    void line_feed();
    void draw();
    void sequence(char final);

    int rows_;
    int row_ = 1, column_ = 1;
    int saved_row_ = 1, saved_column_ = 1;
    // The cursor stands past the last column: the next character wraps
    // (xterm, PuTTY and tmux wrap late, so art exactly 80 columns wide
    // with a line end after each row does not leave blank rows).
    bool wrap_pending_ = false;
    int rightmost_ = 0;
    std::uint64_t lowest_ = 0, line_ = 1, first_scroll_line_ = 0, scrolls_ = 0;
    // An escape sequence under way: after ESC, after CSI (with its numbers).
    enum class State { Text, Escape, Csi } state_ = State::Text;
    int parameters_[2] = {0, 0};
    int parameter_count_ = 0;
};

}  // namespace moxpeek
