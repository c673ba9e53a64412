/*
 * Replays the art's bytes on an imagined cursor and keeps only how far it got, never the
 * characters themselves. feed() sorts bytes into text, controls and escape sequences, then hands
 * them to draw(), line_feed() or sequence(), which share the cursor and the pending wrap. The
 * parser's state outlasts a call, so a sequence may be split between two.
 */
#include "screen/art_extent.hpp"

#include <algorithm>

namespace moxpeek {

void ArtExtent::line_feed() {
    ++line_;
    wrap_pending_ = false;
    if (row_ < rows_) {
        ++row_;
        return;
    }
    // line_ has already moved on, so line_ - 1 is the line that caused the scroll: on 25 rows, the
    // 25th plain line feed makes line_ 26 and records 25.
    if (scrolls_++ == 0) {
        first_scroll_line_ = line_ - 1;
    }
}

void ArtExtent::draw() {
    if (wrap_pending_) {
        column_ = 1;
        line_feed();
        --line_;  // a wrap is no line of the file
    }
    // Rows below the screen's last, counted as the scrolls push the art up.
    lowest_ = std::max(lowest_, static_cast<std::uint64_t>(row_) + scrolls_);
    rightmost_ = std::max(rightmost_, column_);
    if (column_ < COLUMNS) {
        ++column_;
    } else {
        wrap_pending_ = true;
    }
}

void ArtExtent::sequence(char final) {
    const int first = parameter_count_ > 0 ? parameters_[0] : 0;
    const int second = parameter_count_ > 1 ? parameters_[1] : 0;
    // A missing or zero count moves by one.
    const int n = std::max(first, 1);
    switch (final) {
    case 'H':
    case 'f':
        row_ = std::clamp(first, 1, rows_);
        column_ = std::clamp(second, 1, COLUMNS);
        break;
    case 'A':
        row_ = std::max(row_ - n, 1);
        break;
    case 'B':  // moves down stop at the last row: they never scroll
        row_ = std::min(row_ + n, rows_);
        break;
    case 'C':
        column_ = std::min(column_ + n, COLUMNS);
        break;
    case 'D':
        column_ = std::max(column_ - n, 1);
        break;
    case 's':
        saved_row_ = row_;
        saved_column_ = column_;
        break;
    case 'u':
        row_ = saved_row_;
        column_ = saved_column_;
        break;
    default:  // colours, erasing: the cursor stays (an ECMA-48 clear does not home it)
        // Returns early so that a colour change at column 80 leaves the wrap pending.
        return;
    }
    wrap_pending_ = false;
}

void ArtExtent::feed(std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (state_) {
        case State::Escape:
            if (c == '[') {
                state_ = State::Csi;
                parameters_[0] = parameters_[1] = 0;
                parameter_count_ = 0;
            } else {
                state_ = State::Text;
            }
            continue;
        case State::Csi:
            if (c >= '0' && c <= '9') {
                parameter_count_ = std::max(parameter_count_, 1);
                if (parameter_count_ <= 2) {
                    int& p = parameters_[parameter_count_ - 1];
                    // The cap keeps a long run of digits from overflowing the int.
                    p = std::min(p * 10 + (c - '0'), 9999);
                }
            } else if (c == ';') {
                // An empty first number still takes its place: ";5" gives 0 and 5.
                parameter_count_ = std::max(parameter_count_, 1) + 1;
            } else if (byte >= 0x40 && byte <= 0x7e) {
                sequence(c);
                // Other bytes from 0x20 to 0x3f, such as "?", are skipped and the sequence goes
                // on.
                state_ = State::Text;
            } else if (byte < 0x20 || byte > 0x3f) {
                state_ = State::Text;  // no sequence after all
            }
            continue;
        case State::Text:
            break;
        }
        switch (c) {
        case '\x1b':
            state_ = State::Escape;
            break;
        case '\n':  // the door sends it as CR LF
            line_feed();
            column_ = 1;
            break;
        case '\r':
            column_ = 1;
            wrap_pending_ = false;
            break;
        case '\b':
            column_ = std::max(column_ - 1, 1);
            wrap_pending_ = false;
            break;
        case '\t':
            // Stops are at 9, 17 and so on: column 1 goes to 9, and 73 would reach 81 but is held
            // at 80.
            column_ = std::min((column_ - 1) / 8 * 8 + 9, COLUMNS);
            break;
        default:
            if (byte >= 0x20 && byte != 0x7f) {
                draw();
            }
        }
    }
}

}  // namespace moxpeek
