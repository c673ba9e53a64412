// The floor a waiting door is measured against: nothing but 18 ms pauses,
// one byte written after each, until it is killed.
#include <time.h>
#include <unistd.h>

int main() {
    const struct timespec pause = {0, 18 * 1000 * 1000};
    for (;;) {
        nanosleep(&pause, nullptr);
        if (write(STDOUT_FILENO, ".", 1) != 1) {
            return 1;
        }
    }
}
