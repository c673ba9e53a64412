#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "posix/posix_internal.hpp"
#include "posix/signals.hpp"

namespace moxpeek::posix {

// --------------------------------------------------------------------- clock

void PosixClock::sleep_ms(unsigned ms) {
    // Sleep to a deadline, so an early wake (a signal that is not ours)
    // never shortens the pause. A stop signal interrupts the sleep; one
    // that slips in just before it is seen when the pause ends.
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        end_if_stop_requested();
        int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (rc != EINTR) {
            end_if_stop_requested();
            return;
        }
    }
}

std::uint64_t PosixClock::monotonic_ms() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

std::optional<LocalTime> PosixClock::local_now() {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return std::nullopt;
    }
    return local_time_at(now.tv_sec);
}

std::optional<std::int64_t> PosixClock::utc_now() {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(now.tv_sec);
}

std::optional<LocalTime> local_time_at(std::int64_t seconds) {
    const time_t when = static_cast<time_t>(seconds);
    struct tm local = {};
    if (static_cast<std::int64_t>(when) != seconds || localtime_r(&when, &local) == nullptr) {
        return std::nullopt;  // past what this system's time_t holds
    }
    LocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.weekday = local.tm_wday;
    return t;
}

// --------------------------------------------------------------------- files

namespace {

class PosixFile final : public ReadFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { close(fd_); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    std::size_t read(void* buffer, std::size_t n) override {
        std::size_t total = 0;
        auto* out = static_cast<char*>(buffer);
        while (total < n) {
            ssize_t got = ::read(fd_, out + total, n - total);
            if (got > 0) {
                total += static_cast<std::size_t>(got);
            } else if (got < 0 && errno == EINTR) {
                continue;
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
        const auto offset = static_cast<off_t>(position);
        if (offset < 0 || static_cast<std::uint64_t>(offset) != position) {
            error_ = std::strerror(EOVERFLOW);
            return false;
        }
        if (lseek(fd_, offset, SEEK_SET) < 0) {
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

std::unique_ptr<ReadFile> PosixFileSystem::open(const std::string& path) {
    // O_NONBLOCK so that a FIFO or device under the name cannot hold the
    // open; only regular files are taken.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
}

bool PosixFileSystem::exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> PosixFileSystem::list(const std::string& directory) {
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

std::string PosixFileSystem::failure_reason(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file";
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    close(fd);
    return "";
}

std::string PosixFileSystem::current_directory() {
    std::string path(4096, '\0');
    if (getcwd(path.data(), path.size()) == nullptr) {
        return std::string("(unknown: ") + std::strerror(errno) + ")";
    }
    path.resize(std::strlen(path.c_str()));
    return path;
}

}  // namespace moxpeek::posix
