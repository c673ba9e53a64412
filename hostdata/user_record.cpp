#include "hostdata/user_record.hpp"

#include <cstring>

#include "hostdata/host_data.hpp"
#include "platform/dos_names.hpp"
#include "platform/platform.hpp"

namespace moxpeek {

namespace {

constexpr const char* USER_FILE_NAME = "USER.LST";

}  // namespace

std::vector<std::string> user_file_names() {
    const std::string directory = host.data_directory;
    std::vector<std::string> names = {directory + USER_FILE_NAME};
    if (!directory.empty() && directory.back() != '/') {
        names.push_back(directory + "/" + USER_FILE_NAME);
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
    std::int32_t position = std::int32_t{host.user_number} * static_cast<std::int32_t>(USER_RECORD_SIZE);
    // A negative user number names no record: it stays all zero bytes
    // rather than showing the first record, another caller's.
    if (position >= 0) {
        file->seek(static_cast<std::uint64_t>(position));
        file->read(host.user_record, USER_RECORD_SIZE);
    }
    return true;
}

std::uint8_t record_byte(const std::uint8_t* record, std::size_t offset) {
    return record[offset];
}

std::uint16_t record_u16(const std::uint8_t* record, std::size_t offset) {
    return static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
}

std::uint32_t record_u32(const std::uint8_t* record, std::size_t offset) {
    return std::uint32_t{record[offset]} | (std::uint32_t{record[offset + 1]} << 8) |
           (std::uint32_t{record[offset + 2]} << 16) | (std::uint32_t{record[offset + 3]} << 24);
}

float record_float(const std::uint8_t* record, std::size_t offset) {
    std::uint32_t bits = record_u32(record, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string_view record_text(const std::uint8_t* record, std::size_t offset) {
    const char* start = reinterpret_cast<const char*>(record + offset);
    std::size_t room = USER_RECORD_SIZE - offset;
    const void* nul = std::memchr(start, '\0', room);
    return {start, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : room};
}

}  // namespace moxpeek
