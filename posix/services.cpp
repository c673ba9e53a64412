/*
 * Answers the door's questions about time and about who may use a file. Pauses and elapsed time
 * come from the monotonic clock, so setting the system's date does not disturb them, while dates
 * come from the real-time clock and pass through one shared conversion to local fields. A
 * monotonic clock that fails throws; a failed date comes back as an empty optional. The file
 * questions get a real answer only when the process runs as root, and one of them changes the
 * process's effective identity for a moment and must restore it before returning.
 */
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "posix/posix_internal.hpp"
#include "posix/signals.hpp"

namespace moxpeek::posix {

// --------------------------------------------------------------------- clock

struct timespec monotonic_now() {
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        // No time to hold the caller's waits to: the run cannot go on, as a
        // wait that cannot be made cannot.
        throw std::system_error(errno, std::generic_category(), "unable to read the clock");
    }
    return now;
}

void PosixClock::sleep_ms(unsigned ms) {
    // Sleep to a deadline, so an early wake (a signal that is not ours)
    // never shortens the pause. A stop signal interrupts the sleep; one
    // that slips in just before it is seen when the pause ends.
    struct timespec deadline = monotonic_now();
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // Both parts are below one second, so a single carry is enough: 0.7 s on the clock plus 1500
    // ms gives 1200000000 ns, which becomes one more second and 200000000 ns. A tv_nsec of a full
    // second or more would be refused with EINVAL.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        end_if_stop_requested();
        // The error comes back as the result, not in errno. The deadline is absolute, so going
        // round again after EINTR needs no sum of the time left.
        int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (rc != EINTR) {
            end_if_stop_requested();
            return;
        }
    }
}

std::uint64_t PosixClock::monotonic_ms() {
    const struct timespec now = monotonic_now();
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
    // The cast back catches a time_t narrower than 64 bits, where the value would have changed on
    // the way in.
    if (static_cast<std::int64_t>(when) != seconds || localtime_r(&when, &local) == nullptr) {
        return std::nullopt;  // past what this system's time_t holds
    }
    LocalTime t;
    t.year = local.tm_year + 1900;
    // Stays zero-based, January being 0, unlike the year, which is made a full one above.
    t.month = local.tm_mon;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.weekday = local.tm_wday;
    return t;
}

}  // namespace moxpeek::posix

// ------------------------------------------------------------------- files

namespace moxpeek::posix {

std::string PosixFileSystem::owner_when_all_powerful(const std::string& path) {
    struct stat st;
    if (geteuid() != 0 || stat(path.c_str(), &st) != 0) {
        return "";
    }
    std::vector<char> buffer(4096);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        // Also reached when the account's entry does not fit the buffer.
        return "uid " + std::to_string(st.st_uid);
    }
    return found->pw_name;
}

std::string PosixFileSystem::unreadable_as(const std::string& account, const std::string& file) {
    std::vector<char> buffer(4096);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (geteuid() != 0 || getpwnam_r(account.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        found->pw_uid == 0) {
        // An empty answer means no failed open was seen, which covers a trial that could not be
        // made as well as a file that opened.
        return "";
    }
    // The account's groups, as a login gives them.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // When 64 places are too few, glibc puts the number needed into count, and the second call
    // fills the larger list.
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count);
    }
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    int saved_count = getgroups(0, nullptr);
    std::vector<gid_t> saved(static_cast<std::size_t>(std::max(saved_count, 0)));
    saved_count = getgroups(static_cast<int>(saved.size()), saved.data());
    const gid_t saved_gid = getegid();
    std::string why;
    // The user changes last, because setting the groups needs root's effective ID; the way back
    // takes the user first for the same reason.
    if (setgroups(groups.size(), groups.data()) == 0 && setegid(found->pw_gid) == 0 && seteuid(found->pw_uid) == 0) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            why = std::strerror(errno);
        } else {
            ::close(fd);
        }
    }
    // Root's rights again, whatever failed on the way.
    if (seteuid(0) != 0 || setegid(saved_gid) != 0 ||
        setgroups(static_cast<std::size_t>(std::max(saved_count, 0)), saved.data()) != 0) {
        // Going on with a half-restored identity would make every later file access run under the
        // wrong rights.
        throw std::system_error(errno, std::generic_category(), "unable to take root's rights back");
    }
    return why;
}

}  // namespace moxpeek::posix
