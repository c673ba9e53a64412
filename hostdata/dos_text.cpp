/*
 * Feeds a file's text through a 512-byte chunk one character at a time, with read_line built on
 * get so that both advance the same position. Once an empty read or a Ctrl-Z has set ended_, get
 * gives -1 from then on.
 */
#include "hostdata/dos_text.hpp"

namespace moxpeek {

int DosTextReader::get() {
    for (;;) {
        if (ended_) {
            return -1;
        }
        if (position_ == length_) {
            length_ = file_->read(chunk_, sizeof chunk_);
            position_ = 0;
            if (length_ == 0) {
                ended_ = true;
                continue;
            }
            if (!started_) {
                started_ = true;
                // A file's first read holds its first three bytes, unless
                // the file is shorter.
                const std::string_view first(reinterpret_cast<const char*>(chunk_), length_);
                byte_order_mark_ = first.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK;
                position_ = byte_order_mark_ ? BYTE_ORDER_MARK.size() : 0;
                // Back to the top, since a file of only the mark leaves the chunk already used up.
                continue;
            }
        }
        int c = chunk_[position_++];
        if (c == '\r') {
            continue;
        }
        if (c == CTRL_Z) {
            ended_ = true;
            continue;
        }
        return c;
    }
}

std::size_t DosTextReader::read_line(char* buffer, std::size_t limit) {
    std::size_t n = 0;
    // One place stays free for the NUL: a limit of 6 stores at most five characters.
    while (n + 1 < limit) {
        int c = get();
        if (c < 0) {
            break;
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    if (n > 0) {
        buffer[n] = '\0';
        inside_line_ = buffer[n - 1] != '\n';
        line_feeds_ += !inside_line_;
    }
    return n;
}

}  // namespace moxpeek
