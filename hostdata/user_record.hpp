// The host's user file USER.LST: fixed records of USER_RECORD_SIZE bytes,
// record n at n * USER_RECORD_SIZE, no header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostdata/page_places.hpp"
#include "platform/dos_names.hpp"

namespace moxpeek {

// Reads record `host.user_number` of data directory + "USER.LST" into
// `host.user_record`: the glued name first, then, when the directory text
// lacks its final "/", the file inside it; either name found whatever its
// case. Bytes the file does not hold stay zero, and so does every byte for
// a negative user number; false only when no file can be opened.
bool read_user_record();

// The page's values from `host.user_record`, `host.user_number` and
// `host.system_name` into `host.record` (read_user_record does it).
void decode_user_record();

// The names the user file is looked for by, in order: the directory text
// glued to "USER.LST", then, when the text lacks its final "/", the file
// inside that directory (each found whatever its case).
std::vector<std::string> user_file_names();
// The user file as read_user_record finds it, with its path.
FoundFile find_user_file();

// Offsets of the fields the page shows, named by what they hold. Numbers
// are 16 bits wide unless noted.
namespace field {
inline constexpr std::size_t NAME = 0;            // text: the caller's handle
inline constexpr std::size_t CITY = 116;          // text
inline constexpr std::size_t LAST_CALL = 174;     // text: the date, MM/DD/YY
inline constexpr std::size_t SEX = 496;           // one character, M or F
inline constexpr std::size_t AGE = 575;           // 8 bits; 0 in newer records
inline constexpr std::size_t SECURITY = 584;      // 8 bits
inline constexpr std::size_t TRANSFER = 585;      // 8 bits: the download security level
inline constexpr std::size_t MAIL_WAITING = 628;  // 8 bits
inline constexpr std::size_t FORWARD_USER = 688;  // 0: not forwarded
inline constexpr std::size_t FORWARD_SYSTEM = 690;
inline constexpr std::size_t MESSAGES_POSTED = 694;
inline constexpr std::size_t EMAIL_SENT = 696;  // three counters shown as one total
inline constexpr std::size_t FEEDBACK_SENT = 698;
inline constexpr std::size_t NETMAIL_SENT = 722;
inline constexpr std::size_t FILES_UPLOADED = 714;
inline constexpr std::size_t FILES_DOWNLOADED = 716;
inline constexpr std::size_t RATE = 718;  // bits per second, of the last call
inline constexpr std::size_t LOGONS = 720;
inline constexpr std::size_t KILOBYTES_UPLOADED = 788;    // 32 bits
inline constexpr std::size_t KILOBYTES_DOWNLOADED = 792;  // 32 bits
inline constexpr std::size_t SECONDS_ONLINE = 876;        // IEEE 754 single precision, all calls
}  // namespace field

// The offset of the field that fills a place (the first, for a place of
// more than one); 0 for the system name and the date, which no field fills.
std::size_t own_place_offset(Place place);

// Field access on a record. Numbers are little-endian; texts end at their
// first NUL or at the end of the record.
std::uint8_t record_byte(const std::uint8_t* record, std::size_t offset);
std::uint16_t record_u16(const std::uint8_t* record, std::size_t offset);
std::uint32_t record_u32(const std::uint8_t* record, std::size_t offset);
float record_float(const std::uint8_t* record, std::size_t offset);
std::string_view record_text(const std::uint8_t* record, std::size_t offset);

}  // namespace moxpeek
