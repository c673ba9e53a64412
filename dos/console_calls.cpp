#include <dpmi.h>
#include <go32.h>
#include <io.h>
#include <unistd.h>

#include "dos/dos_internal.hpp"

namespace moxpeek::dos {

namespace {

constexpr short CHARACTER_DEVICE = 0x80;  // of the device information word

int call_21h(unsigned ax) {
    __dpmi_regs r = {};
    r.x.ax = static_cast<unsigned short>(ax);
    __dpmi_int(0x21, &r);
    return r.x.ax & 0xff;
}

}  // namespace

bool DjgppConsoleCalls::is_device(int handle) {
    const short info = _get_dev_info(handle);
    return info != -1 && (info & CHARACTER_DEVICE) != 0;
}

bool DjgppConsoleCalls::key_waiting() {
    return call_21h(0x0b00) == 0xff;
}

int DjgppConsoleCalls::read_key() {
    return call_21h(0x0700);
}

int DjgppConsoleCalls::next_key_word() {
    __dpmi_regs r = {};
    r.h.ah = 0x11;
    __dpmi_int(0x16, &r);
    constexpr unsigned short ZERO_FLAG = 0x40;
    return (r.x.flags & ZERO_FLAG) != 0 ? -1 : r.x.ax;
}

bool DjgppConsoleCalls::break_hit() {
    // The library counts Ctrl-Break instead of leaving it in the keyboard's
    // buffer, and clears the count as it answers.
    return _go32_was_ctrl_break_hit() != 0;
}

int DjgppConsoleCalls::read(void* buffer, unsigned n) {
    return ::read(0, buffer, n);
}

int DjgppConsoleCalls::write(const void* bytes, unsigned n) {
    return ::write(1, bytes, n);
}

}  // namespace moxpeek::dos
