// Reading a file as DOS text: CR bytes vanish, the first Ctrl-Z ends it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace moxpeek {

// The byte that ends a DOS text file.
inline constexpr char CTRL_Z = 0x1a;
// What Windows editors write first in a UTF-8 file: no part of its text.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";

class DosTextReader {
public:
    explicit DosTextReader(std::unique_ptr<ReadFile> file) : file_(std::move(file)) {}

    // The next character, or -1 at the end of the text. A byte-order mark
    // that begins the file is no character of it.
    int get();

    // Reads characters up to and including the next line feed, but never
    // more than limit - 1, and stores them NUL-terminated in `buffer`.
    // At the end of the text it stores nothing and leaves `buffer` alone.
    // Gives the number of characters stored.
    std::size_t read_line(char* buffer, std::size_t limit);

    // Where the next read_line starts: its line, counted from 1, and
    // whether it starts inside it (the rest of a line an earlier read cut).
    int line() const { return line_feeds_ + 1; }
    bool inside_line() const { return inside_line_; }

    // True when a read of the file failed: the text then ended early, and
    // is no text of the file.
    bool failed() const { return !file_->error().empty(); }
    bool began_with_byte_order_mark() const { return byte_order_mark_; }
    std::string error() const { return file_->error(); }

private:
    std::unique_ptr<ReadFile> file_;
    unsigned char chunk_[512] = {};
    std::size_t length_ = 0;
    std::size_t position_ = 0;
    bool ended_ = false;
    bool started_ = false;
    int line_feeds_ = 0;
    bool inside_line_ = false;
    bool byte_order_mark_ = false;
};

}  // namespace moxpeek
