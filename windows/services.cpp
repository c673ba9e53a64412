/*
 * Answers the program's requests for time, files, environment values and logging with Win32 calls.
 * Opening a path gives a reader that owns its handle, or null; failure_reason then repeats the
 * open and the disk test to put the refusal into words. Reads, seeks and path queries all turn
 * system error codes into text through system_words. Log lines go to the Windows event log, each
 * with a source registered and released around it.
 */
#include <cstdlib>

#include "windows/win_internal.hpp"

namespace moxpeek::windows {

// Trailing stops, blanks and line breaks are cut so the words fit inside a longer line: "Access is
// denied.\r\n" becomes "Access is denied". A code the system has no message for gives its number,
// as in "error 12345".
std::string system_words(DWORD code) {
    char text[512];
    // No arguments are passed, so inserts such as %1 must be left as they stand.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) {
        --n;
    }
    return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

// --------------------------------------------------------------------- clock

void WinClock::sleep_ms(unsigned ms) {
    // The stop event ends the pause early; a stop is then seen at once.
    end_if_stop_requested();
    WaitForSingleObject(stop_event(), ms);
    end_if_stop_requested();
}

// Counts from system start, so setting the clock does not move it; fit for measuring spans, not
// for dates.
std::uint64_t WinClock::monotonic_ms() {
    return GetTickCount64();
}

std::optional<LocalTime> WinClock::local_now() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    LocalTime t;
    t.year = now.wYear;
    // SYSTEMTIME counts months from 1, this field from 0: March comes as 3 and is stored as 2.
    t.month = now.wMonth - 1;
    t.day = now.wDay;
    t.hour = now.wHour;
    t.minute = now.wMinute;
    t.second = now.wSecond;
    t.weekday = now.wDayOfWeek;
    return t;
}

std::optional<std::int64_t> WinClock::utc_now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const std::uint64_t ticks = (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;  // 100 ns since 1601
    // In seconds, so the ticks are divided first: 116444736010000000 ticks make 11644473601 s,
    // which gives 1, one second into 1970.
    constexpr std::uint64_t FROM_1601_TO_1970 = 11644473600ULL;
    return static_cast<std::int64_t>(ticks / 10000000ULL - FROM_1601_TO_1970);
}

// --------------------------------------------------------------------- files

namespace {

// Owns the handle; a copy would close it a second time, hence no copying.
class WinFile final : public ReadFile {
public:
    explicit WinFile(HANDLE handle) : handle_(handle) {}
    ~WinFile() override { CloseHandle(handle_); }
    WinFile(const WinFile&) = delete;
    WinFile& operator=(const WinFile&) = delete;

    // A count below n means the end of the file or a failure; error() tells which. Bytes read
    // before a failure still count.
    std::size_t read(void* buffer, std::size_t n) override {
        std::size_t total = 0;
        auto* out = static_cast<char*>(buffer);
        while (total < n) {
            DWORD got = 0;
            // ReadFile takes a 32-bit count, so larger requests go in pieces of at most 1 GiB.
            const auto want = static_cast<DWORD>(std::min<std::size_t>(n - total, 1u << 30));
            if (!::ReadFile(handle_, out + total, want, &got, nullptr)) {
                error_ = system_words(GetLastError());
                break;
            }
            if (got == 0) {
                break;  // the end of the file
            }
            total += got;
        }
        return total;
    }

    // A position past the end is accepted; the next read then returns 0.
    bool seek(std::uint64_t position) override {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(position);
        if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
            error_ = system_words(GetLastError());
            return false;
        }
        return true;
    }

    // A failure also returns 0, so only error() sets it apart from an empty file.
    std::uint64_t size() override {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(handle_, &size)) {
            error_ = system_words(GetLastError());  // a file of no known size is no file to show
            return 0;
        }
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    std::string error() const override { return error_; }

private:
    HANDLE handle_;
    std::string error_;
};

// Full sharing lets other programs go on writing, renaming or deleting the file while it is open
// here.
HANDLE open_for_reading(const std::string& path) {
    // A directory does not open without backup semantics: only files do.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::unique_ptr<ReadFile> WinFileSystem::open(const std::string& path) {
    HANDLE handle = open_for_reading(path);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);  // a device (CON, NUL, a COM port) or a pipe
        return nullptr;
    }
    return std::make_unique<WinFile>(handle);
}

// True for directories too.
bool WinFileSystem::exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Returns bare names in the file system's order, subdirectories included. A directory that cannot
// be searched gives an empty list, and an empty argument means the current one.
std::vector<std::string> WinFileSystem::list(const std::string& directory) {
    std::vector<std::string> names;
    std::string pattern = directory.empty() ? "." : directory;
    pattern += "\\*";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    // FindFirstFileA has already filled in the first entry, so it is stored before the next is
    // asked for.
    do {
        names.emplace_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Empty when the path opens as a disk file now. Directories are tested first, as opening one would
// report only a denied access.
std::string WinFileSystem::failure_reason(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return system_words(GetLastError());
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return "a directory, not a file";
    }
    HANDLE handle = open_for_reading(path);
    if (handle == INVALID_HANDLE_VALUE) {
        return system_words(GetLastError());
    }
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return disk ? "" : "not a regular file";
}

std::string WinFileSystem::current_directory() {
    char path[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryA(sizeof path, path);
    // On success n leaves out the terminating null; a larger n is the size needed, with nothing
    // usable in path.
    if (n == 0 || n > sizeof path) {
        return "(unknown: " + system_words(GetLastError()) + ")";
    }
    return std::string(path, n);
}

// ---------------------------------------------------------- the environment

std::optional<std::string> WinEnvironment::get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// ------------------------------------------------------------------- the log

void EventLogReporter::report(WORD type, DWORD id, const std::string& line) {
    HANDLE source = RegisterEventSourceA(nullptr, "moxpeek");
    if (!source) {
        return;  // no event log to be had: the door goes on as it would
    }
    const char* strings[] = {line.c_str()};
    ReportEventA(source, type, 0, id, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
}

// Every line is the message table's one message, the line its whole text.
void WinLog::error(const std::string& line) {
    reporter_.report(EVENTLOG_ERROR_TYPE, MOXPEEK_EVENT_RUN_FAILED, line);
}

// Shares the event id with error; only the entry's type differs.
void WinLog::notice(const std::string& line) {
    reporter_.report(EVENTLOG_INFORMATION_TYPE, MOXPEEK_EVENT_RUN_FAILED, line);
}

std::string WinLog::account() {
    char name[257];
    DWORD size = sizeof name;
    return GetUserNameA(name, &size) ? std::string(name) : "";
}

}  // namespace moxpeek::windows
