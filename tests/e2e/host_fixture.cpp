/*
 * Builds a scratch installation file by file and starts the door in it; a start passes on whatever
 * path drop_file holds at that moment, so a test may point it elsewhere first.
 */
#include "e2e/host_fixture.hpp"

namespace moxpeek::e2e {

const std::string PROMPT =
    "\r\n\x1b[0;34m\xdc\xb1 \x1b[0;1;34mmoxPeek\x1b[0;1;33m:\x1b[0;34m\xb0 \x1b[0;1mWould you like to view your "
    "statistics? \x1b[0;34m\xb0\x1b[0;1;33m(\x1b[0;1mY\x1b[0;1;33m/\x1b[0;1mn\x1b[0;1;33m): ";

HostInstall::HostInstall() {
    data_directory = dir.make_dir("data") + "/";
    set_drop_file({});
}

void HostInstall::set_drop_file(std::map<int, std::string> lines) {
    std::map<int, std::string> all = {{1, "1"}, {14, "1"}, {18, data_directory}, {22, "Moxie BBS"}};
    for (auto& [n, text] : lines) {
        all[n] = text;
    }
    drop_file = dir.write(OWN_DROP_FILE, drop_file_text(all));
}

void HostInstall::set_users(const std::vector<UserRecord>& records) {
    std::string bytes;
    // Records are joined without separators, so a record's number is its place in the vector.
    for (const auto& r : records) {
        bytes += r.bytes;
    }
    set_user_file(bytes);
}

void HostInstall::set_user_file(std::string_view bytes) {
    dir.write("data/USER.LST", bytes);
}

void HostInstall::set_screen(std::string_view bytes) {
    dir.write("MOXPEEK.ANS", bytes);
}

DoorProcess HostInstall::start(Line line, std::vector<std::string> extra_args) const {
    std::vector<std::string> args = {drop_file};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    return DoorProcess(line, args, dir.path());
}

DoorProcess HostInstall::start(Line line, const StartOptions& options) const {
    return DoorProcess(line, {drop_file}, dir.path(), {}, options);
}

}  // namespace moxpeek::e2e
