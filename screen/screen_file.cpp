#include "screen/screen_file.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "hostdata/dos_text.hpp"
#include "platform/dos_names.hpp"
#include "platform/platform.hpp"
#include "screen/terminal.hpp"

namespace moxpeek {

namespace {

constexpr std::size_t SAUCE_SIZE = 128;
constexpr std::size_t COMMENT_LINE = 64;
constexpr std::string_view COMMENT_ID = "COMNT";

// A field of the record: space- or NUL-padded text.
std::string field(const char* record, std::size_t at, std::size_t size) {
    std::string text(record + at, size);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

namespace {

// How many line ends (CR, LF) end the file: what a text editor adds when it
// saves art, after its record or its Ctrl-Z.
std::uint64_t trailing_line_ends(ReadFile& file, std::uint64_t size) {
    constexpr std::size_t MOST = 16;
    char tail[MOST];
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, MOST));
    if (n == 0 || !file.seek(size - n) || file.read(tail, n) != n) {
        return 0;
    }
    std::uint64_t ends = 0;
    while (ends < n && (tail[n - 1 - ends] == '\r' || tail[n - 1 - ends] == '\n')) {
        ++ends;
    }
    return ends;
}

}  // namespace

std::optional<SauceRecord> read_sauce(ReadFile& file) {
    const std::uint64_t whole = file.size();
    const std::uint64_t size = whole - trailing_line_ends(file, whole);
    std::optional<SauceRecord> found;
    char record[SAUCE_SIZE];
    if (size >= SAUCE_SIZE && file.seek(size - SAUCE_SIZE) && file.read(record, SAUCE_SIZE) == SAUCE_SIZE &&
        std::string_view(record, 7) == "SAUCE00") {
        SauceRecord sauce;
        // The record's layout: title at 7, author at 42, group at 62, the
        // width (TInfo1, little-endian) at 96, the comment lines at 104,
        // the flags (TFlags) at 105.
        sauce.title = field(record, 7, 35);
        sauce.author = field(record, 42, 20);
        sauce.group = field(record, 62, 20);
        sauce.width = static_cast<std::uint16_t>(static_cast<unsigned char>(record[96]) |
                                                 static_cast<unsigned char>(record[97]) << 8);
        sauce.ice_colours = (static_cast<unsigned char>(record[105]) & 1) != 0;
        std::uint64_t end = size - SAUCE_SIZE;
        const std::uint64_t comments = COMMENT_ID.size() + COMMENT_LINE * static_cast<unsigned char>(record[104]);
        char id[5];
        if (comments > COMMENT_ID.size() && end >= comments && file.seek(end - comments) &&
            file.read(id, sizeof id) == sizeof id && std::string_view(id, sizeof id) == COMMENT_ID) {
            end -= comments;
        }
        char last = 0;
        if (end > 0 && file.seek(end - 1) && file.read(&last, 1) == 1 && last == CTRL_Z) {
            --end;
        }
        sauce.art_size = end;
        found = sauce;
    }
    if (!file.seek(0)) {
        return std::nullopt;
    }
    return found;
}

ArtBounds art_bounds(ReadFile& file) {
    ArtBounds bounds;
    bounds.sauce = read_sauce(file);
    if (bounds.sauce) {
        bounds.size = bounds.sauce->art_size;
        return bounds;
    }
    // No record: a Ctrl-Z with nothing after it but line ends is the end
    // of the art, as DOS, ANSI editors and viewers take it (TheDraw ends
    // its files so): never sent, for a terminal would draw it.
    const std::uint64_t whole = file.size();
    bounds.size = whole;
    const std::uint64_t end = whole - trailing_line_ends(file, whole);
    char last = 0;
    if (end > 0 && file.seek(end - 1) && file.read(&last, 1) == 1 && last == CTRL_Z) {
        bounds.size = end - 1;
        bounds.ends_with_ctrl_z = true;
    }
    if (!file.seek(0)) {
        bounds.size = whole;  // the read that follows says why
    }
    return bounds;
}

ScreenFile show_screen_file(const std::string& name, std::string* failure) {
    return read_screen_file(name, put_dos_text, failure);
}

ScreenFile read_screen_file(const std::string& name, const std::function<void(std::string_view)>& send,
                            std::string* failure, ArtBounds* found) {
    auto file = open_case_blind(name);
    if (!file) {
        return ScreenFile::Unreadable;
    }
    // As much as the file system says the file holds when it is opened, or
    // less if it shrank since: a file that grows meanwhile (a log, say) is
    // not followed for ever. A small file takes a piece of its own size,
    // with room for its line ends.
    const auto read_failed = [&] {
        if (const std::string error = file->error(); !error.empty()) {
            if (failure) {
                *failure = error;
            }
            return true;  // a page with a hole is no page
        }
        return false;
    };
    const ArtBounds bounds = art_bounds(*file);
    if (found) {
        *found = bounds;
    }
    std::uint64_t left = bounds.size;
    if (read_failed()) {
        return ScreenFile::Unreadable;
    }
    const auto capacity = static_cast<std::size_t>(std::clamp<std::uint64_t>(2 * left, 2, SCREEN_PIECE));
    std::unique_ptr<char[]> piece(new (std::nothrow) char[capacity]);
    if (!piece) {
        return ScreenFile::NoMemory;
    }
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
        send(std::string_view(piece.get(), taken + grown));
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
