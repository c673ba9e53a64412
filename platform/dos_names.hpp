// File names as DOS saw them: blind to case. Hosts on POSIX systems often
// keep their files in lower case, so a name the door knows in upper case
// ("USER.LST") is looked for without regard to case when the exact name
// is not there.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace moxpeek {

// DOS's way with case: "a" to "z" folded to upper case, nothing else.
char fold_case(char c);
bool same_ignoring_case(std::string_view a, std::string_view b);
// True when `text` holds `part` somewhere, case ignored the same way.
bool contains_ignoring_case(std::string_view text, std::string_view part);

// Where the file's own name begins in `path`: after its last separator.
std::size_t name_start(const std::string& path);

// Opens `path`. Only when nothing of that exact name exists, it opens the
// regular file in the same directory whose name matches the last part of
// `path` when case is ignored; of several such, the first in byte order
// ("User.Lst" before "user.lst") that opens.
std::unique_ptr<ReadFile> open_case_blind(const std::string& path);

// The same, with the path of the file it opened.
struct FoundFile {
    std::unique_ptr<ReadFile> file;  // null: nothing opens
    std::string path;
};
FoundFile find_case_blind(const std::string& path);

}  // namespace moxpeek
