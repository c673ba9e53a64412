// The door's name and version, and the toolchain that built it, for the
// usage text and --version.
#pragma once

#ifndef MOXPEEK_TOOLCHAIN
#define MOXPEEK_TOOLCHAIN "a C++20 compiler"
#endif

namespace moxpeek {

inline constexpr const char* DOOR_VERSION = "moxPeek v1.1";
inline constexpr const char* TOOLCHAIN = MOXPEEK_TOOLCHAIN;

}  // namespace moxpeek
