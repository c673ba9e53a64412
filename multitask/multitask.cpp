#include "multitask/multitask.hpp"

#include "platform/platform.hpp"
#include "screen/terminal.hpp"

namespace moxpeek {

// Program-wide by the door's design: set once by detect_multitaskers, read
// by every release; begin_run clears it.
std::uint16_t multitasker_flags = 0;

namespace {

constexpr std::uint8_t DOS = 0x21;
constexpr std::uint8_t MULTIPLEX = 0x2f;
constexpr std::uint8_t SYSTEM_SERVICES = 0x15;

// With OS/2 and DESQview or Windows together, each release is preceded
// by this pause.
constexpr unsigned SHARED_RELEASE_DELAY_MS = 17;

std::uint8_t low_byte(std::uint16_t word) {
    return static_cast<std::uint8_t>(word & 0xff);
}

Registers call(std::uint8_t number, Registers regs) {
    platform().dos->interrupt(number, regs);
    return regs;
}

}  // namespace

void detect_os2() {
    Registers version = call(DOS, {.ax = 0x3000});
    if (low_byte(version.ax) >= 10) {
        multitasker_flags |= MT_OS2;
    }
}

void detect_windows() {
    Registers vector = call(DOS, {.ax = 0x352f});
    if (vector.es == 0 && vector.bx == 0) {
        return;  // nothing behind the multiplex interrupt: calling it would crash
    }
    Registers check = call(MULTIPLEX, {.ax = 0x1600});
    // AX taken as signed: AL 0 and 1 mean no enhanced mode, and so does a
    // negative AX whose remainder is negative (FFFFh gives -1).
    int remainder = static_cast<std::int16_t>(check.ax) % 256;
    if (remainder > 1) {
        multitasker_flags |= MT_WINDOWS;
    }
}

void detect_desqview() {
    Registers check = call(DOS, {.ax = 0x2b01, .cx = 0x4445, .dx = 0x5351});  // "DESQ"
    if (low_byte(check.ax) != 0xff) {
        multitasker_flags |= MT_DESQVIEW;
    }
}

void detect_multitaskers() {
    detect_os2();
    detect_windows();
    detect_desqview();
    set_poll_release(release_time_slice);
}

void desqview_pause() {
    call(SYSTEM_SERVICES, {.ax = 0x101a});  // onto DESQview's stack
    call(SYSTEM_SERVICES, {.ax = 0x1000});  // give up the slice
    call(SYSTEM_SERVICES, {.ax = 0x1025});  // back to ours
}

void idle_release() {
    call(MULTIPLEX, {.ax = 0x1680});
}

void release_time_slice() {
    switch (multitasker_flags) {
    case 0:
        break;
    case MT_DESQVIEW:
        desqview_pause();
        break;
    case MT_WINDOWS:
    case MT_WINDOWS | MT_DESQVIEW:
    case MT_OS2:
        idle_release();
        break;
    default:  // OS/2 with DESQview, Windows or both
        delay(SHARED_RELEASE_DELAY_MS);
        idle_release();
        break;
    }
}

}  // namespace moxpeek
