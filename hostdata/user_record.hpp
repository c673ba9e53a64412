// The host's user file USER.LST: fixed records of USER_RECORD_SIZE bytes,
// record n at n * USER_RECORD_SIZE, no header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace moxpeek {

// Reads record `host.user_number` of data directory + "USER.LST" into
// `host.user_record`: the glued name first, then, when the directory text
// lacks its final "/", the file inside it; either name found whatever its
// case. Bytes the file does not hold stay zero, and so does every byte for
// a negative user number; false only when no file can be opened.
bool read_user_record();

// Field access on a record. Numbers are little-endian; texts end at their
// first NUL or at the end of the record.
std::uint8_t record_byte(const std::uint8_t* record, std::size_t offset);
std::uint16_t record_u16(const std::uint8_t* record, std::size_t offset);
std::uint32_t record_u32(const std::uint8_t* record, std::size_t offset);
float record_float(const std::uint8_t* record, std::size_t offset);
std::string_view record_text(const std::uint8_t* record, std::size_t offset);

}  // namespace moxpeek
