// Bytes of the door's own that many tests expect around the page.
#pragma once

#include <string>

namespace moxpeek::testing {

// The screen cleared and the cursor put at the top left (a clear alone
// homes it only on ANSI-BBS terminals).
inline const std::string CLEARED = "\x1b[2J\x1b[H";

// The end of the key wait: colours reset, the screen cleared.
inline const std::string KEY_WAIT_END = "\x1b[0;0;40m" + CLEARED;

// `art` saved as ANSI editors save it: a Ctrl-Z (unless `ctrl_z` is
// false), `comments` 64-byte comment lines after "COMNT", and a SAUCE
// record with this title, author, group and width.
inline std::string with_sauce(const std::string& art, int comments, bool ctrl_z = true,
                              const std::string& title = "Grimwood caller card") {
    const auto padded = [](std::string text, std::size_t size) {
        text.resize(size, ' ');
        return text;
    };
    std::string file = art + (ctrl_z ? "\x1a" : "");
    if (comments > 0) {
        file += "COMNT";
        for (int i = 0; i < comments; ++i) {
            file += padded("comment " + std::to_string(i + 1), 64);
        }
    }
    std::string record = "SAUCE00" + padded(title, 35) + padded("Ada", 20) + padded("Moxie", 20) + "20261225";
    record += std::string(4, '\0');            // the file's size, left unset as editors may
    record += "\x01\x01";                      // character art, ANSi
    record += std::string("\x50\0\x19\0", 4);  // 80 columns, 25 lines
    record += std::string(4, '\0');
    record += static_cast<char>(comments);
    record += '\0';
    record += padded("IBM VGA", 22);
    return file + record;
}

}  // namespace moxpeek::testing
