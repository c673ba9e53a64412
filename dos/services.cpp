#include <dirent.h>
#include <dpmi.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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

namespace {

class DosFile final : public ReadFile {
public:
    explicit DosFile(int fd) : fd_(fd) {}
    ~DosFile() override { close(fd_); }
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    std::size_t read(void* buffer, std::size_t n) override {
        std::size_t total = 0;
        auto* out = static_cast<char*>(buffer);
        while (total < n) {
            const int got = ::read(fd_, out + total, n - total);
            if (got > 0) {
                total += static_cast<std::size_t>(got);
            } else {
                if (got < 0) {
                    error_ = std::strerror(errno);
                }
                break;
            }
        }
        return total;
    }

    bool seek(std::uint64_t position) override {
        // DOS files end below 4 GiB, and the library's offsets are 32-bit.
        if (position > 0x7fffffffu) {
            error_ = std::strerror(EINVAL);
            return false;
        }
        if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
            error_ = std::strerror(errno);
            return false;
        }
        return true;
    }

    std::uint64_t size() override {
        struct stat st;
        return fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }

    std::string error() const override { return error_; }

private:
    int fd_;
    std::string error_;
};

}  // namespace

std::unique_ptr<ReadFile> DosFileSystem::open(const std::string& path) {
    // Binary: a file read in DOS's text mode would lose its CR bytes and
    // end at its first Ctrl-Z, which the door's readers decide themselves.
    const int fd = ::open(path.c_str(), O_RDONLY | O_BINARY);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);  // a device (CON, NUL, a COM port) under a file's name
        return nullptr;
    }
    return std::make_unique<DosFile>(fd);
}

bool DosFileSystem::exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> DosFileSystem::list(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) {
        return names;
    }
    while (struct dirent* entry = readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

std::string DosFileSystem::failure_reason(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file";
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_BINARY);
    if (fd < 0) {
        return std::strerror(errno);
    }
    close(fd);
    return "";
}

std::string DosFileSystem::current_directory() {
    char path[FILENAME_MAX + 1] = {};
    if (getcwd(path, sizeof path) == nullptr) {
        return std::string("(unknown: ") + std::strerror(errno) + ")";
    }
    // The library writes "c:/moxpeek"; DOS's own form is C:\MOXPEEK.
    std::string directory = path;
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
