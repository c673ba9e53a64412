// The floor of a declined run on a terminal: what the door does from the
// caller's "n" to its exit, and nothing more. Raw mode, the question's
// bytes (given as the argument), one key, two line ends, the modes put
// back, exit.
#include <termios.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    struct termios saved, raw;
    if (argc < 2 || tcgetattr(STDIN_FILENO, &saved) != 0) {
        return 2;
    }
    raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    if (write(STDOUT_FILENO, argv[1], std::strlen(argv[1])) < 0) {
        return 1;
    }
    char key;
    if (read(STDIN_FILENO, &key, 1) != 1) {
        return 1;
    }
    const bool wrote = write(STDOUT_FILENO, "\r\n\r\n", 4) == 4;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
    return wrote ? 0 : 1;
}
