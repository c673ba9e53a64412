// The floor a waiting door is measured against: nothing but 18 ms pauses,
// one byte written after each, until it is killed. The pauses are the
// door's own kind (an absolute deadline on the monotonic clock, the same
// 1 us timer slack), so the difference is what the door adds.
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

int main() {
    prctl(PR_SET_TIMERSLACK, 1UL);
    for (;;) {
        struct timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_nsec += 18 * 1000 * 1000;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (write(STDOUT_FILENO, ".", 1) != 1) {
            return 1;
        }
    }
}
