/*
 * Finds the user file, loads one caller's record from it and turns the raw bytes into the values
 * the page shows. The shared `host` carries everything between the steps: the directory and user
 * number go in, the raw bytes land in `host.user_record`, and decoding fills `host.record` from
 * them. The directory, user number and system name must therefore be set before read_user_record
 * is called. The small record readers at the end do the byte work for the decoder and check no
 * offsets themselves.
 */
#include "hostdata/user_record.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "hostdata/host_data.hpp"
#include "platform/dos_names.hpp"
#include "platform/platform.hpp"

namespace moxpeek {

namespace {

constexpr const char* USER_FILE_NAME = "USER.LST";

}  // namespace

std::vector<std::string> user_file_names() {
    const std::string directory = host.data_directory;
    // Line 18 joined directly to the name, as the host meant it; then, for
    // a directory written without its final separator, the system's join.
    std::vector<std::string> names = {directory + USER_FILE_NAME};
    // Without a file system to ask, the glued name is the only candidate.
    const FileSystem* files = platform().files;
    if (files && !directory.empty() && !files->ends_in_separator(directory)) {
        names.push_back(files->join(directory, USER_FILE_NAME));
    }
    return names;
}

FoundFile find_user_file() {
    for (const std::string& name : user_file_names()) {
        if (FoundFile found = find_case_blind(name); found.file) {
            return found;
        }
    }
    return {};
}

bool read_user_record() {
    auto file = find_user_file().file;
    if (!file) {
        return false;
    }
    // The product needs 32 bits: the fields reach byte 880, so record 38 already starts beyond
    // 32767.
    std::int32_t position = std::int32_t{host.user_number} * static_cast<std::int32_t>(USER_RECORD_SIZE);
    // A negative user number names no record: it stays all zero bytes
    // rather than showing the first record, another caller's.
    if (position >= 0) {
        if (!file->seek(static_cast<std::uint64_t>(position))) {
            return false;
        }
        // A short read is no failure, only a reported error is. Nothing here clears the buffer, so
        // bytes beyond the file's end are zero only if they were zero before the call.
        file->read(host.user_record, USER_RECORD_SIZE);
        if (!file->error().empty()) {
            return false;  // a record half read is another caller's or none
        }
    }
    // Reached only after a good read or for a negative number; on a failure `host.record` keeps
    // its earlier values.
    decode_user_record();
    return true;
}

void decode_user_record() {
    const std::uint8_t* r = host.user_record;
    CallerRecord& v = host.record;
    // Starting from an empty record keeps an earlier caller's values from showing through.
    // DATE_TIME is the one place not filled below.
    v = CallerRecord{};
    v[SYSTEM_NAME].text = std::string(host.system_name);
    // The number is shown as unsigned 16 bits, so user number -1 reads " #65535".
    v[CALLER].text =
        std::string(record_text(r, field::NAME)) + " #" + std::to_string(static_cast<std::uint16_t>(host.user_number));
    v[CALLING_FROM].text = std::string(record_text(r, field::CALLING_FROM));
    v[TOTAL_CALLS].number = record_u16(r, field::TOTAL_CALLS);
    v[SPEED].number = record_u16(r, field::SPEED);
    v[KILOBYTES_DOWNLOADED].number = record_u32(r, field::KILOBYTES_DOWNLOADED);
    v[KILOBYTES_UPLOADED].number = record_u32(r, field::KILOBYTES_UPLOADED);
    v[TIME_LEFT].exact_seconds = record_float(r, field::SECONDS_LEFT);
    const std::uint16_t forward_user = record_u16(r, field::FORWARD_USER);
    v[MAIL_FORWARD].text =
        forward_user == 0 ? "<not forwarded>"
                          : std::to_string(forward_user) + "@" + std::to_string(record_u16(r, field::FORWARD_SYSTEM));
    v[MESSAGES_READ].number = record_u16(r, field::MESSAGES_READ);
    // Three 16-bit counters added in 16 bits: a carry out of them is lost.
    v[MESSAGES_LEFT].number =
        static_cast<std::uint16_t>(record_u16(r, field::MESSAGES_LEFT_A) + record_u16(r, field::MESSAGES_LEFT_C) +
                                   record_u16(r, field::MESSAGES_LEFT_B));
    v[PROTOCOL].text = std::string(1, static_cast<char>(record_byte(r, field::PROTOCOL)));  // a zero byte too
    v[SECURITY].number = record_byte(r, field::SECURITY);
    v[PAGE_LENGTH].number = record_byte(r, field::PAGE_LENGTH);
    v[LAST_CONFERENCE].number = record_byte(r, field::LAST_CONFERENCE);
    v[FILES_DOWNLOADED].number = record_u16(r, field::FILES_DOWNLOADED);
    v[FILES_UPLOADED].number = record_u16(r, field::FILES_UPLOADED);
    v[COMMENT].text = std::string(record_text(r, field::COMMENT));
    v[MAIL_WAITING].number = record_byte(r, field::MAIL_WAITING);
}

std::uint8_t record_byte(const std::uint8_t* record, std::size_t offset) {
    return record[offset];
}

std::uint16_t record_u16(const std::uint8_t* record, std::size_t offset) {
    // Low byte first: the bytes 34 12 (hex) give 0x1234. `offset + 1` must still lie inside the
    // record.
    return static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
}

std::uint32_t record_u32(const std::uint8_t* record, std::size_t offset) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t{record[offset]} | (std::uint32_t{record[offset + 1]} << 8) |
           (std::uint32_t{record[offset + 2]} << 16) | (std::uint32_t{record[offset + 3]} << 24);
}

// The bits are assembled by record_u32 and then copied, so neither the machine's byte order nor
// the field's alignment matters. The bytes 00 C0 A8 45 (hex) become 0x45A8C000, which is 5400
// seconds.
float record_float(const std::uint8_t* record, std::size_t offset) {
    std::uint32_t bits = record_u32(record, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The view points into the record and lasts only as long as those bytes do, which is why the
// decoder copies it into strings. `offset` must not exceed USER_RECORD_SIZE, or `room` would wrap
// to a huge length.
std::string_view record_text(const std::uint8_t* record, std::size_t offset) {
    const char* start = reinterpret_cast<const char*>(record + offset);
    std::size_t room = USER_RECORD_SIZE - offset;
    const void* nul = std::memchr(start, '\0', room);
    return {start, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : room};
}

}  // namespace moxpeek
