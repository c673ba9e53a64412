// Cooperation with DOS multitaskers: find DESQview, enhanced-mode Windows
// and OS/2 at start, then give time slices back while waiting for the caller.
#pragma once

#include <cstdint>

namespace moxpeek {

inline constexpr std::uint16_t MT_DESQVIEW = 1;
inline constexpr std::uint16_t MT_WINDOWS = 2;
inline constexpr std::uint16_t MT_OS2 = 4;

// Set only by detect_multitaskers.
extern std::uint16_t multitasker_flags;

void detect_multitaskers();
void detect_os2();
void detect_windows();
void detect_desqview();

// Gives up the rest of the time slice in the way that fits the flags;
// nothing at all when none is set.
void release_time_slice();
void desqview_pause();
void idle_release();

}  // namespace moxpeek
