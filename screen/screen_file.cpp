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
    // not followed for ever. A small file takes a piece of its own size.
    std::uint64_t left = file->size();
    const auto piece_size = static_cast<std::size_t>(std::min<std::uint64_t>(left, SCREEN_PIECE));
    std::unique_ptr<char[]> piece(new (std::nothrow) char[std::max<std::size_t>(piece_size, 1)]);
    if (!piece) {
        return ScreenFile::NoMemory;
    }
    while (left > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece_size));
        const std::size_t got = file->read(piece.get(), want);
        put_text(std::string_view(piece.get(), got));
        if (const std::string error = file->error(); !error.empty()) {
            if (failure) {
                *failure = error;
            }
            return ScreenFile::Unreadable;  // a page with a hole is no page
        }
        if (got == 0) {
            break;
        }
        left -= got;
    }
    return ScreenFile::Shown;
}

}  // namespace moxpeek
