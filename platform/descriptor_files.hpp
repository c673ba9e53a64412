// Files through the POSIX calls (open, read, stat, opendir), which both
// the POSIX layer and the DOS one (DJGPP's C library) have: the two differ
// only in the flags a file is opened with and in how the current
// directory is written. Built into those two layers alone.
#pragma once

#include "platform/platform.hpp"

namespace moxpeek {

class DescriptorFileSystem : public FileSystem {
public:
    // `open_flags`: what every open takes besides O_RDONLY.
    explicit DescriptorFileSystem(int open_flags) : open_flags_(open_flags) {}
    std::unique_ptr<ReadFile> open(const std::string& path) override;
    bool exists(const std::string& path) override;
    std::vector<std::string> list(const std::string& directory) override;
    std::string failure_reason(const std::string& path) override;
    // The directory as the C library gives it.
    std::string current_directory() override;

private:
    int open_flags_;
};

}  // namespace moxpeek
