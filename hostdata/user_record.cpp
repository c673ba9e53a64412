/*
 * Finds the host's user file, copies one caller's record out of it and turns the raw bytes into
 * the values the page shows. read_user_record drives it: find_user_file tries the candidate names,
 * the record is read into host.user_record, and decode_user_record fills host.record from there.
 * The data directory, user number and system name in `host` have to be set first. A read that
 * returns false stops before decoding, so host.record keeps what it had. The FIELDS table serves
 * both the decoding and own_place_offset.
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
    // With "data" as the directory, "dataUSER.LST" is tried first and the joined name second. An
    // empty directory yields the bare file name alone.
    const FileSystem* files = platform().files;
    if (files && !directory.empty() && !files->ends_in_separator(directory)) {
        names.push_back(files->join(directory, USER_FILE_NAME));
    }
    return names;
}

// The first name that opens wins; when none does, the result holds a null file, which
// read_user_record tests.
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
    // Records count from 0, so user 1 is read from the second one.
    std::int32_t position = std::int32_t{host.user_number} * static_cast<std::int32_t>(USER_RECORD_SIZE);
    // A negative user number names no record: it stays all zero bytes
    // rather than showing the first record, another caller's.
    if (position >= 0) {
        if (!file->seek(static_cast<std::uint64_t>(position))) {
            return false;
        }
        file->read(host.user_record, USER_RECORD_SIZE);
        // Reaching the end of the file early is no error: decoding goes on, and the bytes not read
        // keep what host.user_record held before, so that buffer must start out zeroed.
        if (!file->error().empty()) {
            return false;  // a record half read is another caller's or none
        }
    }
    decode_user_record();
    return true;
}

namespace {

// The places a field fills alone, and the field's width.
enum class Width { Text, Character, U8, U16, U32, F32 };
// A place belongs here only when one field gives its whole value; those joined from several fields
// or from `host` are built by hand in decode_user_record.
constexpr struct {
    Place place;
    std::size_t offset;
    Width width;
} FIELDS[] = {
    {CALLING_FROM, field::CITY, Width::Text},
    {MESSAGES_POSTED, field::MESSAGES_POSTED, Width::U16},
    {SPEED, field::RATE, Width::U16},
    {KILOBYTES_UPLOADED, field::KILOBYTES_UPLOADED, Width::U32},
    {KILOBYTES_DOWNLOADED, field::KILOBYTES_DOWNLOADED, Width::U32},
    {TIME_ONLINE, field::SECONDS_ONLINE, Width::F32},
    {TOTAL_CALLS, field::LOGONS, Width::U16},
    {SEX, field::SEX, Width::Character},
    {AGE, field::AGE, Width::U8},
    {SECURITY_LEVEL, field::SECURITY, Width::U8},
    {TRANSFER_LEVEL, field::TRANSFER, Width::U8},
    {FILES_UPLOADED, field::FILES_UPLOADED, Width::U16},
    {FILES_DOWNLOADED, field::FILES_DOWNLOADED, Width::U16},
    {LAST_CALL, field::LAST_CALL, Width::Text},
    {MAIL_WAITING, field::MAIL_WAITING, Width::U8},
};

}  // namespace

void decode_user_record() {
    const std::uint8_t* r = host.user_record;
    CallerRecord& v = host.record;
    // Each place below sets just one member of its value, so the reset keeps text or numbers of an
    // earlier decode from lingering. DATE_TIME is left in this reset state.
    v = CallerRecord{};
    v[SYSTEM_NAME].text = std::string(host.system_name);
    // The number is written as unsigned 16 bits: -1 shows as "#65535".
    v[CALLER].text =
        std::string(record_text(r, field::NAME)) + " #" + std::to_string(static_cast<std::uint16_t>(host.user_number));
    for (const auto& [place, offset, width] : FIELDS) {
        switch (width) {
        case Width::Text:
            v[place].text = std::string(record_text(r, offset));
            break;
        case Width::Character:
            v[place].text = std::string(1, static_cast<char>(record_byte(r, offset)));  // a zero byte too
            break;
        case Width::U8:
            v[place].number = record_byte(r, offset);
            break;
        case Width::U16:
            v[place].number = record_u16(r, offset);
            break;
        case Width::U32:
            v[place].number = record_u32(r, offset);
            break;
        case Width::F32:
            v[place].exact_seconds = record_float(r, offset);
            break;
        }
    }
    // User 12 at system 3 gives "12@3"; with user 0 the system field is not looked at.
    const std::uint16_t forward_user = record_u16(r, field::FORWARD_USER);
    v[MAIL_FORWARD].text =
        forward_user == 0 ? "<not forwarded>"
                          : std::to_string(forward_user) + "@" + std::to_string(record_u16(r, field::FORWARD_SYSTEM));
    // Three 16-bit counters added in 16 bits: a carry out of them is lost.
    v[MAIL_SENT].number = static_cast<std::uint16_t>(
        record_u16(r, field::EMAIL_SENT) + record_u16(r, field::NETMAIL_SENT) + record_u16(r, field::FEEDBACK_SENT));
}

// CALLER needs its own branch because its text joins name and number and so has no row in FIELDS.
std::size_t own_place_offset(Place place) {
    if (place == CALLER) {
        return field::NAME;
    }
    for (const auto& f : FIELDS) {
        if (f.place == place) {
            return f.offset;
        }
    }
    return 0;
}

std::uint8_t record_byte(const std::uint8_t* record, std::size_t offset) {
    return record[offset];
}

// Bytes 34h 12h give 1234h, whatever the machine's own byte order. The offset is not checked, here
// or in the other readers, so the whole field must lie inside the record.
std::uint16_t record_u16(const std::uint8_t* record, std::size_t offset) {
    return static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
}

// Each byte is widened before its shift; as a signed int, a top byte of 80h or more would run into
// the sign bit.
std::uint32_t record_u32(const std::uint8_t* record, std::size_t offset) {
    return std::uint32_t{record[offset]} | (std::uint32_t{record[offset + 1]} << 8) |
           (std::uint32_t{record[offset + 2]} << 16) | (std::uint32_t{record[offset + 3]} << 24);
}

// Copying the bits avoids an unaligned or wrongly typed pointer: bytes 00 00 B4 42 become
// 42B40000h, which is 90.0.
float record_float(const std::uint8_t* record, std::size_t offset) {
    std::uint32_t bits = record_u32(record, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The view points into the record and lasts no longer than it does, hence the copies made while
// decoding. No field width is applied, so a text without a NUL runs on into the fields after it.
// An offset past the record's end would make `room` wrap round.
std::string_view record_text(const std::uint8_t* record, std::size_t offset) {
    const char* start = reinterpret_cast<const char*>(record + offset);
    std::size_t room = USER_RECORD_SIZE - offset;
    const void* nul = std::memchr(start, '\0', room);
    return {start, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : room};
}

}  // namespace moxpeek
