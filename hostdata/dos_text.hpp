// Reading a file as DOS text: CR bytes vanish, the first Ctrl-Z ends it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace moxpeek {

// The byte that ends a DOS text file.
inline constexpr char CTRL_Z = 0x1a;

class DosTextReader {
public:
    explicit DosTextReader(std::unique_ptr<ReadFile> file) : file_(std::move(file)) {}

    // The next character, or -1 at the end of the text.
    int get();

    // Reads characters up to and including the next line feed, but never
    // more than limit - 1, and stores them NUL-terminated in `buffer`.
    // At the end of the text it stores nothing and leaves `buffer` alone.
    void read_line(char* buffer, std::size_t limit);

    // True when a read of the file failed: the text then ended early, and
    // is no text of the file.
    bool failed() const { return !file_->error().empty(); }
    std::string error() const { return file_->error(); }

private:
    std::unique_ptr<ReadFile> file_;
    unsigned char chunk_[512] = {};
    std::size_t length_ = 0;
    std::size_t position_ = 0;
    bool ended_ = false;
};

}  // namespace moxpeek
