// Code page 437, the character set of BBS callers' terminals, and UTF-8.
// The one table of the upper half (0x80 to 0xFF) that the door and
// cp437-view both draw with; the lower half is ASCII and passes as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace moxpeek {

// A caller's character set.
enum class Charset { Cp437, Utf8 };

// The Unicode character a byte of code page 437 shows.
char16_t cp437_character(unsigned char byte);

// Appends `c` to `out` as UTF-8.
void append_utf8(std::string& out, char32_t c);

// Bytes in code page 437 as UTF-8: bytes below 0x80 as they are, every
// other as its character.
std::string cp437_to_utf8(std::string_view bytes);

// UTF-8 text in code page 437: ASCII as it is, a character code page 437
// has as its byte, any other (and any byte that is no UTF-8) as "?".
std::string utf8_to_cp437(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool is_utf8(std::string_view text);

// The first `characters` characters of UTF-8 text (all of it when shorter).
std::string_view utf8_prefix(std::string_view text, std::size_t characters);

}  // namespace moxpeek
