// The smallest whole run a process can make: write one byte and exit.
#include <unistd.h>

int main() {
    return write(STDOUT_FILENO, ".", 1) == 1 ? 0 : 1;
}
