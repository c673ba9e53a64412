/* A preload library of the tests: makes a chosen call of the door fail.
 *
 *   LD_PRELOAD=libfault_inject.so MOXPEEK_FAULT='RULE[;RULE...]' moxpeek ...
 *
 * RULE is CALL[@WHICH]:NTH[:TIMES[:ERROR]]: the NTH call of CALL (counted
 * from 1, among those WHICH picks) and the TIMES after it (1 when left
 * out; 0 for every one from there) fail with ERROR, an errno name (EIO
 * when left out), or "short" for a read or write that does half of what
 * it was asked. WHICH, for a call on a descriptor: file, tty, pipe or
 * socket (fstat too); for open and openat: a part of the path; for
 * clock_gettime: monotonic or realtime. CALL is one of read, write, poll,
 * tcgetattr, tcsetattr, tcdrain, open, openat, lseek, fcntl, dup2, pipe2,
 * sigaction, timer_create, timer_settime, malloc, clock_gettime, fstat. A
 * rule that names no such call, no such errno or no number stops the
 * program at once, with its reason on standard error and status 125: a
 * rule that cannot fire must not let a test pass for nothing.
 *
 * MOXPEEK_FAULT_COUNTS=PATH writes, at exit, how many times each call was
 * made (for a sweep that fails each allocation in turn).
 * MOXPEEK_FAULT_FIRED=PATH gets a line "RULE-NUMBER" (counted from 1) each
 * time a rule fails a call, written as it fires (the program may end
 * without its exit handlers). */
/* Both names of a call (open and open64) are defined here, each as
 * itself: the build's 64-bit file offsets would make one the other. */
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum call {
    C_READ,
    C_WRITE,
    C_POLL,
    C_TCGETATTR,
    C_TCSETATTR,
    C_TCDRAIN,
    C_OPEN,
    C_OPENAT,
    C_LSEEK,
    C_FCNTL,
    C_DUP2,
    C_PIPE2,
    C_SIGACTION,
    C_TIMER_CREATE,
    C_TIMER_SETTIME,
    C_MALLOC,
    C_CLOCK_GETTIME,
    C_FSTAT,
    C_COUNT
};
static const char* const names[C_COUNT] = {
    "read",      "write",        "poll",          "tcgetattr", "tcsetattr",     "tcdrain", "open",
    "openat",    "lseek",        "fcntl",         "dup2",      "pipe2",         "sigaction",
    "timer_create", "timer_settime", "malloc",    "clock_gettime", "fstat"};

/* Negative, so that it cannot be mistaken for an errno value. Wrappers that test for an error
   above 0 let the call through on it; only read and write act on it. */
#define SHORT (-1)
#define MAX_RULES 8

/* `seen` counts the calls this rule has matched, apart from the totals in `made`, so two rules for
   one call with different `which` each keep their own count. An empty `which` matches every call
   of the kind. */
struct rule {
    enum call call;
    char which[64];
    unsigned long nth, times, seen;
    int error;
};
static struct rule rules[MAX_RULES];
static int rule_count;
static unsigned long made[C_COUNT];
/* Until the constructor has finished, calls pass through uncounted, so start-up work does not
   shift the numbers that rules refer to. */
static int ready;

static int error_named(const char* name) {
    static const struct {
        const char* name;
        int value;
    } known[] = {{"EIO", EIO},       {"EINTR", EINTR}, {"ENOMEM", ENOMEM},         {"EAGAIN", EAGAIN},
                 {"EBADF", EBADF},   {"EPIPE", EPIPE}, {"EMFILE", EMFILE},         {"ENOSPC", ENOSPC},
                 {"EINVAL", EINVAL}, {"EPERM", EPERM}, {"ECONNRESET", ECONNRESET}, {"ENOENT", ENOENT},
                 {"EACCES", EACCES}};
    if (strcmp(name, "short") == 0) {
        return SHORT;
    }
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i) {
        if (strcmp(name, known[i].name) == 0) {
            return known[i].value;
        }
    }
    return 0;
}

/* A rule that cannot be what it says: the program stops here. */
static void refuse(const char* why, const char* rule) {
    char line[256];
    int n = snprintf(line, sizeof line, "fault library: %s in MOXPEEK_FAULT rule \"%s\"\n", why, rule);
    if (n > 0) {
        (void)!syscall(SYS_write, 2, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    }
    syscall(SYS_exit_group, 125);
}

static int is_number(const char* text) {
    if (!text || !*text) {
        return 0;
    }
    for (; *text; ++text) {
        if (*text < '0' || *text > '9') {
            return 0;
        }
    }
    return 1;
}

/* Parsed by hand: nothing here may allocate. */
static void parse(const char* text) {
    while (*text) {
        char one[160];
        size_t n = strcspn(text, ";");
        if (n >= sizeof one) {
            refuse("too long", text);
        }
        memcpy(one, text, n);
        one[n] = '\0';
        text += n + (text[n] == ';');
        if (rule_count == MAX_RULES) {
            refuse("too many rules", one);
        }
        char whole[160];
        memcpy(whole, one, n + 1);
        struct rule* s = &rules[rule_count];
        memset(s, 0, sizeof *s);
        s->times = 1;
        s->error = EIO;
        char* fields[4] = {one, NULL, NULL, NULL};
        for (int f = 1; f < 4; ++f) {
            char* colon = fields[f - 1] ? strchr(fields[f - 1], ':') : NULL;
            if (colon) {
                *colon = '\0';
                fields[f] = colon + 1;
            }
        }
        char* at = strchr(fields[0], '@');
        if (at) {
            *at = '\0';
            strncpy(s->which, at + 1, sizeof s->which - 1);
        }
        int known = 0;
        for (int c = 0; c < C_COUNT; ++c) {
            if (strcmp(fields[0], names[c]) == 0) {
                s->call = (enum call)c;
                known = 1;
            }
        }
        if (!known) {
            refuse("no such call", whole);
        }
        if (!is_number(fields[1]) || strtoul(fields[1], NULL, 10) == 0 || (fields[2] && !is_number(fields[2]))) {
            refuse("no count (NTH from 1, then TIMES)", whole);
        }
        s->nth = strtoul(fields[1], NULL, 10);
        if (fields[2]) {
            s->times = strtoul(fields[2], NULL, 10);
        }
        if (fields[3]) {
            s->error = error_named(fields[3]);
            if (s->error == 0) {
                refuse("no such errno", whole);
            }
        }
        ++rule_count;
    }
}

/* A rule has failed a call: one line in MOXPEEK_FAULT_FIRED's file. */
static void note_fired(int rule) {
    const char* path = getenv("MOXPEEK_FAULT_FIRED");
    if (!path) {
        return;
    }
    int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    char line[16];
    int n = snprintf(line, sizeof line, "%d\n", rule + 1);
    if (n > 0) {
        (void)!syscall(SYS_write, fd, line, (size_t)n);
    }
    syscall(SYS_close, fd);
}

static void write_counts(void) {
    const char* path = getenv("MOXPEEK_FAULT_COUNTS");
    if (!path) {
        return;
    }
    /* Raw system calls, because open and write in this library would count these calls and might
       fail them by a rule. */
    int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    for (int c = 0; c < C_COUNT; ++c) {
        char line[64];
        int n = snprintf(line, sizeof line, "%s %lu\n", names[c], made[c]);
        if (n > 0) {
            (void)!syscall(SYS_write, fd, line, (size_t)n);
        }
    }
    syscall(SYS_close, fd);
}

__attribute__((constructor)) static void start(void) {
    const char* text = getenv("MOXPEEK_FAULT");
    if (text) {
        parse(text);
    }
    /* Registered whether or not there are rules, so that a plain run can be counted first to learn
       how many calls a sweep has to cover. */
    atexit(write_counts);
    /* Set last, so that nothing done in this constructor is counted or failed. */
    ready = 1;
}

/* A descriptor that is negative or not open matches no kind, and neither does a word not listed
   here. A rule with WHICH on a call that has no descriptor or path, such as timer_create,
   therefore never fires. */
static int kind_matches(const char* which, int fd) {
    struct stat st;
    if (fd < 0 || syscall(SYS_fstat, fd, &st) != 0) {
        return 0;
    }
    if (strcmp(which, "file") == 0) {
        return S_ISREG(st.st_mode);
    }
    if (strcmp(which, "pipe") == 0) {
        return S_ISFIFO(st.st_mode);
    }
    if (strcmp(which, "socket") == 0) {
        return S_ISSOCK(st.st_mode);
    }
    if (strcmp(which, "tty") == 0) {
        /* A character device alone is not enough: /dev/null is one too, and isatty() tells them
           apart. */
        return S_ISCHR(st.st_mode) && isatty(fd);
    }
    return 0;
}

/* The error the call fails with, or 0 to let it through. */
static int fault(enum call call, int fd, const char* path) {
    if (!ready) {
        return 0;
    }
    ++made[call];
    for (int i = 0; i < rule_count; ++i) {
        struct rule* s = &rules[i];
        if (s->call != call) {
            continue;
        }
        if (s->which[0]) {
            int matches = path ? strstr(path, s->which) != NULL : kind_matches(s->which, fd);
            if (!matches) {
                continue;
            }
        }
        ++s->seen;
        if (s->seen >= s->nth && (s->times == 0 || s->seen < s->nth + s->times)) {
            note_fired(i);
            return s->error;
        }
    }
    return 0;
}

/* Fails the call as a rule says: -1 with the rule's errno. */
#define FAIL_IF(call, fd)                         \
    do {                                          \
        const int error_ = fault(call, fd, NULL); \
        if (error_ > 0) {                         \
            errno = error_;                       \
            return -1;                            \
        }                                         \
    } while (0)

#define REAL(type, name, ...)                                \
    static type (*real)(__VA_ARGS__);                        \
    if (!real) {                                             \
        real = (type(*)(__VA_ARGS__))dlsym(RTLD_NEXT, name); \
    }

ssize_t read(int fd, void* buffer, size_t n) {
    REAL(ssize_t, "read", int, void*, size_t);
    int e = fault(C_READ, fd, NULL);
    if (e == SHORT) {
        /* Half of 5 bytes is 2. A request for 1 byte stays whole, because a read of 0 bytes would
           look like the end of the file. */
        return real(fd, buffer, n > 1 ? n / 2 : n);
    }
    if (e) {
        errno = e;
        return -1;
    }
    return real(fd, buffer, n);
}

ssize_t write(int fd, const void* buffer, size_t n) {
    REAL(ssize_t, "write", int, const void*, size_t);
    int e = fault(C_WRITE, fd, NULL);
    if (e == SHORT) {
        /* The count returned is the real one, so the caller sees an ordinary partial write and has
           to send the rest itself. */
        return real(fd, buffer, n > 1 ? n / 2 : n);
    }
    if (e) {
        errno = e;
        return -1;
    }
    return real(fd, buffer, n);
}

int poll(struct pollfd* fds, nfds_t n, int timeout) {
    REAL(int, "poll", struct pollfd*, nfds_t, int);
    /* Only the first descriptor of the set is matched against WHICH; an empty set has none and
       matches no kind. */
    FAIL_IF(C_POLL, n > 0 ? fds[0].fd : -1);
    return real(fds, n, timeout);
}

int tcgetattr(int fd, struct termios* t) {
    REAL(int, "tcgetattr", int, struct termios*);
    FAIL_IF(C_TCGETATTR, fd);
    return real(fd, t);
}

int tcsetattr(int fd, int when, const struct termios* t) {
    REAL(int, "tcsetattr", int, int, const struct termios*);
    FAIL_IF(C_TCSETATTR, fd);
    return real(fd, when, t);
}

int tcdrain(int fd) {
    REAL(int, "tcdrain", int);
    FAIL_IF(C_TCDRAIN, fd);
    return real(fd);
}

static int open_as(const char* name, enum call call, int dirfd, const char* path, int flags, mode_t mode) {
    /* The path is passed and no descriptor, so WHICH is a part of the path here even for openat
       with a directory. */
    int e = fault(call, -1, path);
    if (e > 0) {
        errno = e;
        return -1;
    }
    if (call == C_OPEN) {
        REAL(int, name, const char*, int, ...);
        return real(path, flags, mode);
    }
    REAL(int, name, int, const char*, int, ...);
    return real(dirfd, path, flags, mode);
}

/* The mode is an optional argument that callers pass when a file may be created. It is read as int
   because a variable argument of a smaller type is promoted. */
#define MODE_OF(flags)                     \
    mode_t mode = 0;                       \
    if ((flags) & (O_CREAT | O_TMPFILE)) { \
        va_list more;                      \
        va_start(more, flags);             \
        mode = (mode_t)va_arg(more, int);  \
        va_end(more);                      \
    }

int open(const char* path, int flags, ...) {
    MODE_OF(flags);
    return open_as("open", C_OPEN, AT_FDCWD, path, flags, mode);
}
/* Counts as C_OPEN too, so a rule for open holds whichever of the two names the program was built
   to call. */
int open64(const char* path, int flags, ...) {
    MODE_OF(flags);
    return open_as("open64", C_OPEN, AT_FDCWD, path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...) {
    MODE_OF(flags);
    return open_as("openat", C_OPENAT, dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...) {
    MODE_OF(flags);
    return open_as("openat64", C_OPENAT, dirfd, path, flags, mode);
}

off_t lseek(int fd, off_t offset, int whence) {
    REAL(off_t, "lseek", int, off_t, int);
    FAIL_IF(C_LSEEK, fd);
    return real(fd, offset, whence);
}
off64_t lseek64(int fd, off64_t offset, int whence) {
    REAL(off64_t, "lseek64", int, off64_t, int);
    FAIL_IF(C_LSEEK, fd);
    return real(fd, offset, whence);
}

/* The third argument travels as a pointer whatever the command, so one path serves commands that
   take an int and those that take a struct flock. */
static int fcntl_as(const char* name, int fd, int command, void* argument) {
    FAIL_IF(C_FCNTL, fd);
    REAL(int, name, int, int, ...);
    return real(fd, command, argument);
}
int fcntl(int fd, int command, ...) {
    va_list more;
    va_start(more, command);
    void* argument = va_arg(more, void*);
    va_end(more);
    return fcntl_as("fcntl", fd, command, argument);
}
int fcntl64(int fd, int command, ...) {
    va_list more;
    va_start(more, command);
    void* argument = va_arg(more, void*);
    va_end(more);
    return fcntl_as("fcntl64", fd, command, argument);
}

int dup2(int from, int to) {
    REAL(int, "dup2", int, int);
    FAIL_IF(C_DUP2, from);
    return real(from, to);
}

int pipe2(int fds[2], int flags) {
    REAL(int, "pipe2", int*, int);
    FAIL_IF(C_PIPE2, -1);
    return real(fds, flags);
}

int sigaction(int signal_number, const struct sigaction* action, struct sigaction* old) {
    REAL(int, "sigaction", int, const struct sigaction*, struct sigaction*);
    /* A call with no action only asks for the present handler; it is neither counted nor failed. */
    int e = action ? fault(C_SIGACTION, -1, NULL) : 0;
    if (e > 0) {
        errno = e;
        return -1;
    }
    return real(signal_number, action, old);
}

int timer_create(clockid_t clock, struct sigevent* event, timer_t* timer) {
    REAL(int, "timer_create", clockid_t, struct sigevent*, timer_t*);
    FAIL_IF(C_TIMER_CREATE, -1);
    return real(clock, event, timer);
}

int timer_settime(timer_t timer, int flags, const struct itimerspec* when, struct itimerspec* old) {
    REAL(int, "timer_settime", timer_t, int, const struct itimerspec*, struct itimerspec*);
    FAIL_IF(C_TIMER_SETTIME, -1);
    return real(timer, flags, when, old);
}

static const char* clock_named(clockid_t clock) {
    return clock == CLOCK_MONOTONIC ? "monotonic" : clock == CLOCK_REALTIME ? "realtime" : "other";
}

int clock_gettime(clockid_t clock, struct timespec* now) {
    int e = fault(C_CLOCK_GETTIME, -1, clock_named(clock));
    if (e > 0) {
        errno = e;
        return -1;
    }
    return (int)syscall(SYS_clock_gettime, clock, now);
}

int fstat(int fd, struct stat* st) {
    FAIL_IF(C_FSTAT, fd);
    return (int)syscall(SYS_fstat, fd, st);
}
int fstat64(int fd, struct stat64* st) {
    FAIL_IF(C_FSTAT, fd);
#ifdef SYS_fstat64
    return (int)syscall(SYS_fstat64, fd, st);
#else
    return (int)syscall(SYS_fstat, fd, st);
#endif
}

/* The C library's own allocator, which operator new reaches through malloc. */
extern void* __libc_malloc(size_t n);

void* malloc(size_t n) {
    /* The error is ENOMEM whatever the rule names, as that is what a failed malloc reports. A
       "short" rule lets the allocation through. */
    if (fault(C_MALLOC, -1, NULL) > 0) {
        errno = ENOMEM;
        return NULL;
    }
    /* Called directly and not looked up with dlsym(), which may itself allocate and so come back
       into this function. The memory is the C library's own, so its free() can take it back. */
    return __libc_malloc(n);
}
