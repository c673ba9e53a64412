#include "platform/dos_names.hpp"

#include <algorithm>
#include <vector>

namespace moxpeek {

char fold_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold_case(x) == fold_case(y); });
}

std::size_t name_start(const std::string& path) {
    const FileSystem* files = platform().files;
    const auto separator = path.find_last_of(files ? files->separators() : "/");
    return separator == std::string::npos ? 0 : separator + 1;
}

FoundFile find_case_blind(const std::string& path) {
    FileSystem& files = *platform().files;
    if (auto exact = files.open(path)) {
        return {std::move(exact), path};
    }
    // A name that exists but cannot be read is the host's file all the
    // same: another spelling beside it is not the one the host meant.
    if (files.exists(path)) {
        return {};
    }
    const std::size_t at = name_start(path);
    std::string directory = path.substr(0, at);
    std::string name = path.substr(at);
    if (name.empty()) {
        return {};
    }
    // Sorted, so that the choice among several spellings is always the same.
    std::vector<std::string> entries = files.list(directory);
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        if (entry != name && same_ignoring_case(entry, name)) {
            if (auto file = files.open(directory + entry)) {
                return {std::move(file), directory + entry};
            }
        }
    }
    return {};
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        if (same_ignoring_case(text.substr(at, part.size()), part)) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<ReadFile> open_case_blind(const std::string& path) {
    return find_case_blind(path).file;
}

}  // namespace moxpeek
