// A host installation for one end-to-end test: the drop file, the user
// file in the data directory and the screen file in the door's directory.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "e2e/door_process.hpp"
#include "support/drop_files.hpp"
#include "support/user_records.hpp"

namespace moxpeek::e2e {

using testing::sample_caller;
using testing::UserRecord;

// The name the tests give the door's own drop file.
inline constexpr const char* OWN_DROP_FILE = "MOXPEEK.DRP";

// Lines 1 to 22 of a drop file, "L<n>" where not given, ended by CR LF.
inline std::string drop_file_text(std::map<int, std::string> lines) {
    return testing::numbered_lines(std::move(lines));
}

class HostInstall {
public:
    HostInstall();

    ScratchDir dir;
    std::string data_directory;  // as line 18 gives it, with its final "/"
    std::string drop_file;       // full path

    // Rewrites the drop file with these lines over the defaults
    // (user number 1, gate open, the data directory, "Moxie BBS").
    void set_drop_file(std::map<int, std::string> lines);
    // USER.LST from records 0, 1, ... in order.
    void set_users(const std::vector<UserRecord>& records);
    void set_user_file(std::string_view bytes);
    void set_screen(std::string_view bytes);

    DoorProcess start(Line line = Line::Terminal, std::vector<std::string> extra_args = {}) const;
    DoorProcess start(Line line, const StartOptions& options) const;
};

// The bytes the door writes for its question.
extern const std::string PROMPT;

}  // namespace moxpeek::e2e
