/*
 * Opens, reads and lists files through POSIX descriptors. DescriptorFileSystem::open hands out a
 * file object only for a regular file, and that object owns the descriptor until it is destroyed.
 * Failures while reading, seeking or sizing are kept as text for error(), while a failed open
 * gives just null and failure_reason looks up the cause separately.
 */
#include "platform/descriptor_files.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace moxpeek {

namespace {

// Copying is deleted because two owners would close the same descriptor twice. The error text is
// never cleared, so one failure marks the object for good.
class DescriptorFile final : public ReadFile {
public:
    explicit DescriptorFile(int fd) : fd_(fd) {}
    ~DescriptorFile() override { close(fd_); }
    DescriptorFile(const DescriptorFile&) = delete;
    DescriptorFile& operator=(const DescriptorFile&) = delete;

    // A single system read may deliver less than asked, so this repeats until `n` bytes are in,
    // the file ends or a read fails. A short count therefore means end or failure, and error()
    // tells which.
    std::size_t read(void* buffer, std::size_t n) override {
        std::size_t total = 0;
        auto* out = static_cast<char*>(buffer);
        while (total < n) {
            const auto got = ::read(fd_, out + total, n - total);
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
        // A position the system's offsets cannot hold (DOS's are 32-bit).
        const auto offset = static_cast<off_t>(position);
        // With 32-bit offsets, 3000000000 turns negative and 4294967301 turns into 5; the two
        // tests catch one case each.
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

    // Zero is also the size of an empty file, so error() has to be asked to tell a failure from
    // it.
    std::uint64_t size() override {
        struct stat st;
        if (fstat(fd_, &st) != 0) {
            error_ = std::strerror(errno);  // a file of no known size is no file to show
            return 0;
        }
        return static_cast<std::uint64_t>(st.st_size);
    }

    std::string error() const override { return error_; }

private:
    int fd_;
    std::string error_;
};

}  // namespace

std::unique_ptr<ReadFile> DescriptorFileSystem::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | open_flags_);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    // The check is made on the open descriptor, so it concerns the very file that will be read. No
    // object owns the descriptor yet, which is why it is closed by hand.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);  // a device (a terminal, CON, a COM port) or a pipe under a file's name
        return nullptr;
    }
    return std::make_unique<DescriptorFile>(fd);
}

bool DescriptorFileSystem::exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;  // a link to nothing is there too
}

// Names come in the system's order, "." and ".." among them, and a directory that cannot be opened
// gives an empty list. find_case_blind passes an empty directory for a bare file name, which means
// the current one.
std::vector<std::string> DescriptorFileSystem::list(const std::string& directory) {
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

std::string DescriptorFileSystem::failure_reason(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file";
    }
    // Opening shows what stat cannot, such as a missing read permission. An empty result means the
    // file opens now.
    const int fd = ::open(path.c_str(), O_RDONLY | open_flags_);
    if (fd < 0) {
        return std::strerror(errno);
    }
    close(fd);
    return "";
}

std::string DescriptorFileSystem::current_directory() {
    std::string path(PATH_MAX + 1, '\0');
    if (getcwd(path.data(), path.size()) == nullptr) {
        return std::string("(unknown: ") + std::strerror(errno) + ")";
    }
    // Cuts the buffer at its first NUL; otherwise the path would carry the unused zero bytes
    // along.
    path.resize(std::strlen(path.c_str()));
    return path;
}

}  // namespace moxpeek
