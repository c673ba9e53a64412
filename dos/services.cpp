#include <dpmi.h>
#include <fcntl.h>
#include <time.h>

#include <cstdlib>

#include "dos/dos_internal.hpp"

namespace moxpeek::dos {

// --------------------------------------------------------------------- clock

void DosClock::sleep_ms(unsigned ms) {
    const std::uint64_t until = monotonic_ms() + ms;
    while (monotonic_ms() < until) {
    }
}

std::uint64_t DosClock::monotonic_ms() {
    // uclock counts the timer's 1.193182 MHz from its first call; it
    // follows the BIOS tick count, which starts again at midnight.
    const auto now = static_cast<std::uint64_t>(uclock()) * 1000 / UCLOCKS_PER_SEC + behind_;
    if (now < last_) {
        behind_ += last_ - now;
        return last_;
    }
    last_ = now;
    return now;
}

std::optional<LocalTime> DosClock::local_now() {
    // DOS keeps local time; the library's time_t and localtime go there
    // and back by the same zone.
    const time_t now = time(nullptr);
    const struct tm* local = localtime(&now);
    if (now == static_cast<time_t>(-1) || local == nullptr) {
        return std::nullopt;
    }
    LocalTime t;
    t.year = local->tm_year + 1900;
    t.month = local->tm_mon;
    t.day = local->tm_mday;
    t.hour = local->tm_hour;
    t.minute = local->tm_min;
    t.second = local->tm_sec;
    t.weekday = local->tm_wday;
    return t;
}

std::optional<std::int64_t> DosClock::utc_now() {
    const time_t now = time(nullptr);
    if (now == static_cast<time_t>(-1)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(now);
}

// --------------------------------------------------------------------- files

DosFileSystem::DosFileSystem() : DescriptorFileSystem(O_BINARY) {}

std::string DosFileSystem::current_directory() {
    // The library writes "c:/moxpeek"; DOS's own form is C:\MOXPEEK.
    std::string directory = DescriptorFileSystem::current_directory();
    for (char& c : directory) {
        c = c == '/' ? '\\' : c;
    }
    if (directory.size() >= 2 && directory[1] == ':' && directory[0] >= 'a' && directory[0] <= 'z') {
        directory[0] = static_cast<char>(directory[0] - 'a' + 'A');
    }
    return directory;
}

// -------------------------------------------------------------- interrupts

void RealModeDos::interrupt(std::uint8_t number, Registers& regs) {
    __dpmi_regs r = {};
    r.x.ax = regs.ax;
    r.x.bx = regs.bx;
    r.x.cx = regs.cx;
    r.x.dx = regs.dx;
    r.x.es = regs.es;
    __dpmi_int(number, &r);
    regs.ax = r.x.ax;
    regs.bx = r.x.bx;
    regs.cx = r.x.cx;
    regs.dx = r.x.dx;
    regs.es = r.x.es;
}

// --------------------------------------------------------------- environment

std::optional<std::string> DosEnvironment::get(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace moxpeek::dos
