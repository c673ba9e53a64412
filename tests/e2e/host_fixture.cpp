#include "e2e/host_fixture.hpp"

namespace moxpeek::e2e {

const std::string PROMPT =
    "\r\n\x1b[0;34m\xdc\xb1 \x1b[0;1;34mmoxPeek\x1b[0;1;33m:\x1b[0;34m\xb0 \x1b[0;1mWould you like to view your "
    "statistics? \x1b[0;34m\xb0\x1b[0;1;33m(\x1b[0;1mY\x1b[0;1;33m/\x1b[0;1mn\x1b[0;1;33m): ";

UserRecord sample_caller() {
    UserRecord r;
    r.text(0, "Ada Lovelace")
        .text(116, "London, UK")
        .text(174, "Analytical")
        .u8(496, 'A')
        .u8(575, 30)
        .u8(584, 7)
        .u8(585, 2)
        .u8(628, 3)
        .u16(688, 0)
        .u16(690, 0)
        .u16(694, 212)
        .u16(696, 10)
        .u16(698, 20)
        .u16(714, 48)
        .u16(716, 5)
        .u16(718, 33600)
        .u16(720, 17)
        .u16(722, 30)
        .u32(788, 15360)
        .u32(792, 2048)
        .f32(876, 5400.0f);
    return r;
}

std::string drop_file_text(std::map<int, std::string> lines) {
    std::string text;
    for (int n = 1; n <= 22; ++n) {
        if (lines.count(n)) {
            text += lines[n];
        } else {
            text += 'L';
            text += std::to_string(n);
        }
        text += "\r\n";
    }
    return text;
}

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
