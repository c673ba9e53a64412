// Writes the keys left waiting on the DOS console, as function 07h gives
// them, in hex to the file named ("none" when there are none): what the
// next program would read after the door.
//   KEYLEFT FILE
#include <cstdio>

#include "dos/dos_internal.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 64;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        return 1;
    }
    moxpeek::dos::DjgppConsoleCalls dos;
    int keys = 0;
    while (dos.key_waiting()) {
        std::fprintf(out, "%s%02X", keys++ ? " " : "", dos.read_key());
    }
    if (keys == 0) {
        std::fputs("none", out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
