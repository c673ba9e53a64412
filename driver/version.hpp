// The door's name and version, and the toolchain that built it, for the
// usage text and --version.
#pragma once

#ifndef MOXPEEK_TOOLCHAIN
#define MOXPEEK_TOOLCHAIN "a C++20 compiler"
#endif

// The system the build runs on: POSIX, Windows or DOS.
#ifndef MOXPEEK_SYSTEM
#define MOXPEEK_SYSTEM "POSIX"
#endif

// Where the sysop finds the default screen file.
#ifndef MOXPEEK_DEFAULT_SCREEN
#define MOXPEEK_DEFAULT_SCREEN "the MOXPEEK.ANS that came with the door"
#endif

namespace moxpeek {

inline constexpr const char* DOOR_VERSION = "moxPeek v1.1";
inline constexpr const char* TOOLCHAIN = MOXPEEK_TOOLCHAIN;
inline constexpr const char* BUILT_FOR = MOXPEEK_SYSTEM;
inline constexpr const char* DEFAULT_SCREEN = MOXPEEK_DEFAULT_SCREEN;

}  // namespace moxpeek
