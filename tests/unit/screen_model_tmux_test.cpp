// The VT model against a VT terminal: tmux draws the same bytes on a pane
// of 80 x 24, and its screen must be the model's, row for row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "screen/screen_model.hpp"

namespace moxpeek::testing {
namespace {

// Gives back what the command prints, without its exit status. A pipe that cannot be opened gives
// an empty string, the same as a command that prints nothing.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
            out.append(chunk, n);
        }
        pclose(pipe);
    }
    return out;
}

// The pane's rows after it has shown `bytes`.
std::vector<std::string> tmux_rows(const std::string& bytes, int rows) {
    // mkdtemp writes the directory's name over the X's, so this has to be an array of our own and
    // not a pointer to a literal.
    char dir_template[] = "/tmp/moxpeek-tmux-XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before tmux starts cat.
    std::ofstream(dir + "/art", std::ios::binary) << bytes;
    // tmux's status line would take one of the rows, and the pane would be 23 high where the model
    // has 24.
    std::ofstream(dir + "/tmux.conf") << "set -g status off\n";
    // A socket and a configuration of its own keep this server apart from one the user may be
    // running, so that kill-server ends just this one.
    const std::string tmux = "tmux -f " + dir + "/tmux.conf -S " + dir + "/socket";
    // The file "shown" tells that cat is done; the sleep after it keeps the pane open until it has
    // been captured.
    std::system((tmux + " new-session -d -x 80 -y " + std::to_string(rows) + " \"cat " + dir + "/art; touch " + dir +
                 "/shown; sleep 60\"")
                    .c_str());
    // Waits at most 200 times 25 ms, 5 seconds, and then goes on with whatever the pane holds.
    for (int tries = 0; tries < 200 && access((dir + "/shown").c_str(), F_OK) != 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // "shown" means that cat has written its bytes, not that tmux has drawn them, hence a little
    // more time.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string captured = output_of(tmux + " capture-pane -p");
    std::system((tmux + " kill-server 2>/dev/null").c_str());
    std::system(("rm -rf " + dir).c_str());
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < captured.size(); at = end + 1) {
        // A last line without a line feed ends at the text's size; at then becomes size + 1 and
        // the loop stops.
        end = std::min(captured.find('\n', at), captured.size());
        std::string line = captured.substr(at, end - at);
        lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// Cuts blanks on the right and empty rows at the bottom just as tmux_rows does, so the two lists
// can be compared directly.
std::vector<std::string> model_rows(const std::string& bytes, int rows) {
    ScreenModel screen(TerminalKind::Vt, rows);
    screen.feed(bytes);
    std::vector<std::string> lines;
    for (int row = 1; row <= rows; ++row) {
        std::string line;
        for (int column = 1; column <= ScreenModel::COLUMNS; ++column) {
            line += static_cast<char>(screen.cell(row, column).glyph);
        }
        lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

TEST(ScreenModelAgainstTmux, AVtTerminalDrawsWhatTheModelDraws) {
    if (output_of("command -v tmux").empty()) {
        GTEST_SKIP() << "no tmux here";
    }
    std::string full_rows, tall;
    for (int row = 1; row <= 22; ++row) {
        // The 22 rows use 22 different letters, so a row lost or moved shows in the comparison.
        full_rows += std::string(80, static_cast<char>('a' + row % 26)) + "\r\n";
    }
    for (int row = 1; row <= 30; ++row) {
        // With the last line end the text needs 31 rows, so 7 scroll off a screen of 24 and "row
        // 8" is at the top.
        tall += "row " + std::to_string(row) + "\r\n";
    }
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"80-column rows, each with its line end", full_rows},
        {"a right border with CHA", "|\x1b[80G|\r\n|\x1b[80G|\r\n"},
        {"a clear that does not home", "one\r\ntwo\x1b[2Jthree"},
        {"a Ctrl-Z",
         "a\x1a"
         "b"},
        {"CHA, VPA, CNL, CPL, saved and restored", "\x1b[5Gx\x1b[3dy\x1b[Ez\x1b[2Fw\x1b[s\x1b[9;9Hq\x1b[uv"},
        {"an ESC inside a sequence, a control inside one", "\x1b[3\x1b[2;2Hx\x1b[\r4Cy"},
        {"tabs", "a\tb\t\t\t\t\t\t\t\t\tc\r\n\t\tx"},
        {"taller than the screen", tall},
        {"erasing a line's end and a screen's", "abcdef\x1b[1;3H\x1b[K\r\n123456\x1b[2;2H\x1b[J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model_rows(c.bytes, 24), tmux_rows(c.bytes, 24));
    }
}

}  // namespace
}  // namespace moxpeek::testing
