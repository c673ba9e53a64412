#include "screen/screen_file.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "platform/dos_names.hpp"
#include "platform/platform.hpp"
#include "screen/terminal.hpp"

namespace moxpeek {

ScreenFile show_screen_file(const std::string& name, std::string* failure) {
    auto file = open_case_blind(name);
    if (!file) {
        return ScreenFile::Unreadable;
    }
    // As much as the file system says the file holds when it is opened, or
    // less if it shrank since: a file that grows meanwhile (a log, say) is
    // not followed for ever. A small file takes a piece of its own size,
    // with room for its line ends.
    std::uint64_t left = file->size();
    const auto capacity = static_cast<std::size_t>(std::clamp<std::uint64_t>(2 * left, 2, SCREEN_PIECE));
    std::unique_ptr<char[]> piece(new (std::nothrow) char[capacity]);
    if (!piece) {
        return ScreenFile::NoMemory;
    }
    const auto read_failed = [&] {
        if (const std::string error = file->error(); !error.empty()) {
            if (failure) {
                *failure = error;
            }
            return true;  // a page with a hole is no page
        }
        return false;
    };
    std::uint64_t at = 0;  // where the next piece begins in the file
    bool read_again = false;
    while (left > 0) {
        if (read_again && !file->seek(at)) {
            break;
        }
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, capacity));
        const std::size_t got = file->read(piece.get(), want);
        // Each line feed leaves as CR LF, made in the piece itself: the
        // longest start of it whose CR LF form fits is turned into that
        // form from its end backwards, and what is left over is read again
        // for the next piece. One piece of memory, however large the file.
        std::size_t taken = 0, grown = 0;
        while (taken < got) {
            const std::size_t line_feed = piece[taken] == '\n' ? 1 : 0;
            if (taken + 1 + grown + line_feed > capacity) {
                break;
            }
            grown += line_feed;
            ++taken;
        }
        for (std::size_t from = taken, to = taken + grown; to > from;) {
            const char c = piece[--from];
            piece[--to] = c;
            if (c == '\n') {
                piece[--to] = '\r';
            }
        }
        put_dos_text(std::string_view(piece.get(), taken + grown));
        if (read_failed()) {
            return ScreenFile::Unreadable;
        }
        if (got == 0) {
            break;
        }
        read_again = taken < got;
        at += taken;
        left -= taken;
    }
    if (read_failed()) {
        return ScreenFile::Unreadable;
    }
    return ScreenFile::Shown;
}

}  // namespace moxpeek
