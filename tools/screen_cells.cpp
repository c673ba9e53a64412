// Prints the caller's screen as a terminal of one kind leaves it after the
// bytes on standard input: every cell of every row, placed and coloured by
// plain escape sequences that no renderer reads otherwise. The preview
// draws this, not the door's bytes, so that its picture is the caller's
// screen (scrolled, wrapped, cleared as that kind of terminal does).
//
//   moxpeek-screen ansi-bbs|vt ROWS [--text] < BYTES > CELLS.ans
//
// --text prints the rows' glyphs alone instead, a row a line (CR LF) with
// its trailing blanks left out, as a screen dump has them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "screen/screen_model.hpp"

int main(int argc, char** argv) {
    using moxpeek::ScreenModel;
    using moxpeek::TerminalKind;
    const bool text = argc == 4 && std::strcmp(argv[3], "--text") == 0;
    const int rows = argc == 3 || text ? std::atoi(argv[2]) : 0;
    if ((argc != 3 && !text) || (std::strcmp(argv[1], "ansi-bbs") != 0 && std::strcmp(argv[1], "vt") != 0) ||
        rows < 1 || rows > 255) {
        std::fprintf(stderr, "usage: moxpeek-screen ansi-bbs|vt ROWS [--text] < BYTES > CELLS.ans\n");
        return 64;
    }
    const std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    ScreenModel screen(std::strcmp(argv[1], "vt") == 0 ? TerminalKind::Vt : TerminalKind::AnsiBbs, rows);
    screen.feed(bytes);

    std::string out;
    if (text) {
        for (int row = 1; row <= rows; ++row) {
            std::string line;
            for (int column = 1; column <= ScreenModel::COLUMNS; ++column) {
                line += static_cast<char>(screen.cell(row, column).glyph);
            }
            line.erase(line.find_last_not_of(' ') + 1);
            out += line + "\r\n";
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return std::ferror(stdout) || std::fflush(stdout) != 0 ? 74 : 0;
    }
    for (int row = 1; row <= rows; ++row) {
        out += "\x1b[" + std::to_string(row) + ";1H";
        // Each cell with its colours; the row's last blank cells of the
        // default colours left out, but for the first, which keeps the
        // row in the picture.
        int last = 1;
        for (int column = 1; column <= ScreenModel::COLUMNS; ++column) {
            const ScreenModel::Cell& c = screen.cell(row, column);
            if (c.glyph != ' ' || c.background != 0 || c.blink) {
                last = column;
            }
        }
        std::string pen;  // the colours in force, as their sequence
        for (int column = 1; column <= last; ++column) {
            const ScreenModel::Cell& c = screen.cell(row, column);
            const std::string colours = "\x1b[0;" + std::string(c.bold ? "1;" : "") + (c.blink ? "5;" : "") +
                                        std::to_string(30 + c.foreground) + ";" + std::to_string(40 + c.background) +
                                        "m";
            if (colours != pen) {
                out += colours;
                pen = colours;
            }
            out += static_cast<char>(c.glyph == 0 ? ' ' : c.glyph);
        }
    }
    out += "\x1b[0m";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::ferror(stdout) || std::fflush(stdout) != 0 ? 74 : 0;
}
