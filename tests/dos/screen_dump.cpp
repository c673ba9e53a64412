// Writes the text on the DOS console's screen, 25 rows of 80 columns from
// the colour text page at B800:0000, a row a line with its trailing
// blanks left out: what DOS's console (and its ANSI driver) drew.
//   SCRDUMP FILE
#include <go32.h>
#include <sys/movedata.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 64;
    }
    constexpr int ROWS = 25, COLUMNS = 80;
    unsigned char page[ROWS * COLUMNS * 2];
    dosmemget(0xb8000, sizeof page, page);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        return 1;
    }
    for (int row = 0; row < ROWS; ++row) {
        std::string line;
        for (int column = 0; column < COLUMNS; ++column) {
            line += static_cast<char>(page[(row * COLUMNS + column) * 2]);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\r\n", line.c_str());
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
