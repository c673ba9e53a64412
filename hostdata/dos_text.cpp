/*
 * Hands out a file's text one character at a time from a 512-byte chunk, with line reading built
 * on top; once ended, it stays ended.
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
            // A failed read also ends the text here; failed() tells the two apart.
            if (length_ == 0) {
                ended_ = true;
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

void DosTextReader::read_line(char* buffer, std::size_t limit) {
    std::size_t n = 0;
    // A longer line's rest stays for the next call.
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
    }
}

}  // namespace moxpeek
