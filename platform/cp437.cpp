/*
 * Converts text between code page 437 and UTF-8, and checks and cuts UTF-8 text. ASCII passes
 * through unchanged in both directions; the other 128 bytes go through one table, indexed by byte
 * on the way out and searched by character on the way back. The functions that take UTF-8 share
 * one strict decoder, which moves at least one byte on at each call, so their loops end on
 * malformed input too.
 */
#include "platform/cp437.hpp"

#include <array>

namespace moxpeek {

namespace {

// Entry i belongs to byte 0x80 + i, so the order of the entries is the mapping itself. Every entry
// fits in 16 bits and thus needs at most three UTF-8 bytes, which the encoded table in
// cp437_to_utf8 depends on.
constexpr char16_t UPPER_HALF[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, 0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee,
    0x00ec, 0x00c4, 0x00c5, 0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9, 0x00ff, 0x00d6,
    0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192, 0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa,
    0x00ba, 0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510, 0x2514,
    0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f, 0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256c, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b, 0x256a, 0x2518, 0x250c,
    0x2588, 0x2584, 0x258c, 0x2590, 0x2580, 0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229, 0x2261, 0x00b1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00f7, 0x2248, 0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
};

// The next character of UTF-8 text at `at`, which moves past it; -1 for a
// byte that starts no well-formed character (`at` moves one byte on).
long next_character(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // `at` must be inside the text; the callers' loop conditions see to that.
    const unsigned char lead = byte(at);
    int length;
    char32_t c;
    if (lead < 0x80) {
        ++at;
        // The leads 0xc0 and 0xc1 are left out because they could only spell ASCII in two bytes,
        // and those above 0xf4 because they lie past 0x10ffff.
        return lead;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        c = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        c = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        c = lead & 0x07;
    } else {
        ++at;
        return -1;
    }
    // A character cut off by the end of the text is refused before its missing bytes would be
    // read.
    if (at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xc0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is looked at afresh:
            // E2 41 (hex) gives -1 and then "A".
            ++at;
            return -1;
        }
        c = (c << 6) | (next & 0x3f);
    }
    // Two-byte forms need no such test, since the lead check has already dropped their overlong
    // ones. Surrogates, 0xd800 to 0xdfff, are no characters in UTF-8 and are refused as well.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
        ++at;
        return -1;
    }
    at += static_cast<std::size_t>(length);
    return static_cast<long>(c);
}

}  // namespace

// Bytes below 0x80, control codes among them, stand for the same number in Unicode.
char16_t cp437_character(unsigned char byte) {
    return byte < 0x80 ? byte : UPPER_HALF[byte - 0x80];
}

// `c` must be a real code point, as no range or surrogate check is made here. Six bits go into
// each following byte: 0x2588 splits into 2, 0x16 and 8 and is written E2 96 88.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

std::string cp437_to_utf8(std::string_view bytes) {
    // The upper half's UTF-8, worked out once: two or three bytes each.
    struct Encoded {
        // No terminating NUL is stored; `length` says how many bytes count.
        char bytes[3];
        unsigned char length;
    };
    static const auto upper_half = [] {
        std::array<Encoded, 128> table{};
        for (std::size_t i = 0; i < table.size(); ++i) {
            std::string one;
            append_utf8(one, UPPER_HALF[i]);
            one.copy(table[i].bytes, one.size());
            table[i].length = static_cast<unsigned char>(one.size());
        }
        return table;
    }();
    std::string out;
    // Only a first guess at the size: a text full of three-byte characters outgrows it and the
    // string then grows by itself.
    out.reserve(bytes.size() + bytes.size() / 2);
    // `from` marks the start of the ASCII run not yet copied, so runs are appended whole rather
    // than byte by byte.
    std::size_t from = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x80) {
            out.append(bytes.substr(from, at - from));  // the ASCII before it, as it is
            const Encoded& e = upper_half[byte - 0x80];
            out.append(e.bytes, e.length);
            from = at + 1;
        }
    }
    // The run after the last upper-half byte; it is empty when the text ends in such a byte.
    out.append(bytes.substr(from));
    return out;
}

std::string utf8_to_cp437(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const long c = next_character(text, at);
        if (c >= 0 && c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // A character the code page lacks becomes one "?", however many bytes it had. A malformed
        // sequence gives one for each byte refused, since -1 skips the search.
        char byte = '?';
        for (int i = 0; i < 128 && c >= 0; ++i) {
            if (UPPER_HALF[i] == c) {
                byte = static_cast<char>(0x80 + i);
                break;
            }
        }
        out += byte;
    }
    return out;
}

// Empty text and plain ASCII both count as UTF-8.
bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (next_character(text, at) < 0) {
            return false;
        }
    }
    return true;
}

std::string_view utf8_prefix(std::string_view text, std::size_t characters) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < characters && at < text.size(); ++n) {
        // The result is not needed, only the move of `at`, so the cut never splits a well-formed
        // character. A malformed byte counts as one character, and a text with fewer characters
        // comes back whole.
        next_character(text, at);
    }
    return text.substr(0, at);
}

}  // namespace moxpeek
