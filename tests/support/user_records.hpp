// Records of USER.LST for the tests: built field by field, and the
// sample caller every suite shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace moxpeek::testing {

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

// Ada Lovelace, with every field the page shows filled in.
inline UserRecord sample_caller() {
    UserRecord r;
    r.text(0, "Ada Lovelace")
        .text(116, "London, UK")
        .text(174, "Analytical")
        .u8(496, 'A')
        .u8(575, 30)
        .u8(584, 7)
        .u8(585, 2)
        .u8(628, 3)
        .u16(688, 0)
        .u16(690, 0)
        .u16(694, 212)
        .u16(696, 10)
        .u16(698, 20)
        .u16(714, 48)
        .u16(716, 5)
        .u16(718, 33600)
        .u16(720, 17)
        .u16(722, 30)
        .u32(788, 15360)
        .u32(792, 2048)
        .f32(876, 5400.0f);
    return r;
}

}  // namespace moxpeek::testing
