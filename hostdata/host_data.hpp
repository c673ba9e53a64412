// What the door knows about the caller, filled once from the host's files
// and only read afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

namespace moxpeek {

inline constexpr std::size_t DATA_DIRECTORY_SIZE = 81;  // up to 79 characters and the NUL
inline constexpr std::size_t SYSTEM_NAME_SIZE = 51;     // up to 49 characters and the NUL
inline constexpr std::size_t USER_RECORD_SIZE = 1024;

struct HostData {
    std::int16_t user_number = 0;
    char data_directory[DATA_DIRECTORY_SIZE] = {};
    char system_name[SYSTEM_NAME_SIZE] = {};
    std::uint8_t user_record[USER_RECORD_SIZE] = {};
};

// The program-wide copy.
extern HostData host;

}  // namespace moxpeek
