// A host installation for one end-to-end test: the drop file, the user
// file in the data directory and the screen file in the door's directory.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "e2e/door_process.hpp"

namespace moxpeek::e2e {

// One 1,024-byte record of USER.LST, built field by field.
struct UserRecord {
    std::string bytes = std::string(1024, '\0');

    UserRecord& text(std::size_t offset, std::string_view t) {
        bytes.replace(offset, t.size(), t);
        return *this;
    }
    UserRecord& u8(std::size_t offset, std::uint8_t v) {
        bytes[offset] = static_cast<char>(v);
        return *this;
    }
    UserRecord& u16(std::size_t offset, std::uint16_t v) {
        u8(offset, v & 0xff);
        return u8(offset + 1, static_cast<std::uint8_t>(v >> 8));
    }
    UserRecord& u32(std::size_t offset, std::uint32_t v) {
        u16(offset, v & 0xffff);
        return u16(offset + 2, static_cast<std::uint16_t>(v >> 16));
    }
    UserRecord& f32(std::size_t offset, float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(offset, bits);
    }
};

// A caller with every field the page shows filled in.
UserRecord sample_caller();

// The name the tests give the door's own drop file.
inline constexpr const char* OWN_DROP_FILE = "MOXPEEK.DRP";

// Lines 1 to 22 of a drop file, "L<n>" where not given, ended by CR LF.
std::string drop_file_text(std::map<int, std::string> lines);

class HostInstall {
public:
    HostInstall();

    ScratchDir dir;
    std::string data_directory;  // as line 18 gives it, with its final "/"
    std::string drop_file;       // full path

    // Rewrites the drop file with these lines over the defaults
    // (user number 1, gate open, the data directory, "Moxie BBS").
    void set_drop_file(std::map<int, std::string> lines);
    // USER.LST from records 0, 1, ... in order.
    void set_users(const std::vector<UserRecord>& records);
    void set_user_file(std::string_view bytes);
    void set_screen(std::string_view bytes);

    DoorProcess start(Line line = Line::Terminal, std::vector<std::string> extra_args = {}) const;
    DoorProcess start(Line line, const StartOptions& options) const;
};

// The bytes the door writes for its question.
extern const std::string PROMPT;

}  // namespace moxpeek::e2e
