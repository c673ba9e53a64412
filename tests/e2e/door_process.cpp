/*
 * Runs the door as a child process on a chosen kind of line (pseudo-terminal, pipes, socket pair
 * or loopback TCP) while the test plays host and caller. start() opens the descriptors and forks;
 * the child arranges them as 0, 1 and 2 and executes the command, and the parent closes its copies
 * of the child's ends so that it can see the output end. pump() moves the door's bytes into
 * output_ and errors_; wait_for() and finish() drive it, while finish_unread() leaves the line
 * unread on purpose. reaped_ and wait_status_ record that the child has been collected, and the
 * destructor kills what is left.
 */
#include "e2e/door_process.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace moxpeek::e2e {

namespace {

// Reads errno, so nothing that may change it can come between the failed call and this one.
void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// remove() takes a directory only when it is empty, so the walk must visit the contents first; a
// nonzero result stops the walk.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

int open_pty_master(std::string& slave_name) {
    // O_NOCTTY keeps the terminal from becoming the test's own controlling one; grantpt and
    // unlockpt must come before the other side can be opened.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        fail("pseudo-terminal");
    }
    // ptsname may answer in a buffer that its next call overwrites, so the name is copied.
    slave_name = ptsname(master);
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &size);
    return master;
}

// Both ends of a connection over loopback TCP, close-on-exec.
void tcp_pair(int ends[2]) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one; getsockname writes it back into `address`
    // for the connect below.
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<struct sockaddr*>(&address), &length) != 0) {
        fail("a loopback listener");
    }
    ends[0] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Succeeds before anyone accepts, because the listener's queue holds the connection; that is
    // why one thread can make both ends.
    if (ends[0] < 0 || connect(ends[0], reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
        fail("connect");
    }
    ends[1] = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (ends[1] < 0) {
        fail("accept");
    }
    close(listener);
}

}  // namespace

const char* line_name(Line line) {
    switch (line) {
    case Line::Terminal:
        return "terminal";
    case Line::Pipes:
        return "pipes";
    case Line::Socket:
        return "socket";
    case Line::NonBlockingPipes:
        return "nonblocking_pipes";
    case Line::TerminalInput:
        return "terminal_input";
    case Line::Tcp:
        return "tcp";
    }
    return "?";
}

// GoogleTest finds this by the argument's namespace, so it has to stay in the one that declares
// Line.
void PrintTo(Line line, std::ostream* out) {
    *out << line_name(line);
}

// ---------------------------------------------------------------- scratch dir

ScratchDir::ScratchDir() {
    // An array, not a pointer to a literal: mkdtemp writes the name it chose over the X's.
    char name[] = "/tmp/moxpeek-test-XXXXXX";
    if (!mkdtemp(name)) {
        fail("mkdtemp");
    }
    path_ = name;
}

ScratchDir::~ScratchDir() {
    // FTW_DEPTH gives a directory after its contents, as remove_entry needs; FTW_PHYS does not
    // follow symbolic links, so nothing they point to is deleted.
    nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Returns the full path. `name` may include a subdirectory, which make_dir must have made before.
std::string ScratchDir::write(const std::string& name, std::string_view bytes) const {
    std::string full = path_ + "/" + name;
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        fail("writing " + full);
    }
    return full;
}

std::string ScratchDir::make_dir(const std::string& name) const {
    std::string full = path_ + "/" + name;
    if (mkdir(full.c_str(), 0755) != 0) {
        fail("mkdir " + full);
    }
    return full;
}

// -------------------------------------------------------------- door process

DoorProcess::DoorProcess(Line line, std::vector<std::string> args, const std::string& directory,
                         std::vector<std::string> wrapper, StartOptions options)
    : line_(line) {
    // MOXPEEK_TEST_WRAPPER puts every door of a test run under a tool
    // (valgrind, or an emulator for another machine's build); its words are
    // split at blanks. A test's own wrapper (a tracer, a redirection) runs
    // in front of it, so the door itself is always run as the run says.
    if (const char* outer = getenv("MOXPEEK_TEST_WRAPPER"); outer && *outer) {
        std::string words = outer;
        for (std::size_t at = 0; at < words.size();) {
            std::size_t end = words.find(' ', at);
            end = end == std::string::npos ? words.size() : end;
            // Blanks in a row give no empty word: in "a  b" the second blank is found at its own
            // position, so end equals at and nothing is added.
            if (end > at) {
                wrapper.push_back(words.substr(at, end - at));
            }
            at = end + 1;
        }
    }
    // The order is the test's wrapper, the words of MOXPEEK_TEST_WRAPPER, the door and then its
    // arguments.
    Command command{wrapper};
    // MOXPEEK_TEST_BINARY tests another build of the door (an installed one).
    const char* binary = getenv("MOXPEEK_TEST_BINARY");
    command.argv.push_back(binary && *binary ? binary : MOXPEEK_BINARY);
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    start(command, directory, options);
}

DoorProcess::DoorProcess(Line line, const Command& command, const std::string& directory) : line_(line) {
    // The command runs as it stands: neither environment variable of the other constructor is
    // looked at.
    start(command, directory);
}

namespace {

// In the child, before the door starts: the signal state and limits a
// host leaves it.
void prepare_child(const StartOptions& options) {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    // An ignored signal stays ignored across exec, so whatever the test's own parent ignored would
    // reach the door. SIGKILL and SIGSTOP cannot be changed.
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP) {
            sigaction(s, &fallback, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    // The mask is inherited across exec as well; it is emptied first, so the door starts with
    // exactly the signals in options.blocked held.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : options.ignored) {
        ::signal(s, SIG_IGN);
    }
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : options.blocked) {
        sigaddset(&blocked, s);
    }
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    if (options.non_blocking) {
        const int line = options.hand_over_fd >= 0 ? options.hand_over_fd : 1;
        // The flag belongs to the open file, not to the descriptor, so every descriptor duplicated
        // from this one becomes non-blocking with it.
        fcntl(line, F_SETFL, fcntl(line, F_GETFL) | O_NONBLOCK);
    }
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // signals that dump core must not litter the tests
    for (int fd : options.closed) {
        close(fd);
    }
    if (options.alarm_seconds > 0) {
        // A pending alarm survives exec, so it goes off in the door itself.
        alarm(options.alarm_seconds);
    }
}

}  // namespace

// Finds the living members of a session; the result is empty where /proc cannot be opened.
// Processes may come and go during the listing, so it is a snapshot.
std::vector<pid_t> processes_of_session(pid_t leader) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) {
        return found;
    }
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Entries such as "self" give 0, and a name with anything behind its digits is not a
        // process either.
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        // Read with the system's calls: a process that ends between the
        // listing and the read fails the read (ESRCH), which a stream
        // would throw for.
        const int fd = open((std::string("/proc/") + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        char text[1024];
        const ssize_t got = read(fd, text, sizeof text - 1);
        close(fd);
        if (got <= 0) {
            continue;
        }
        const std::string stat(text, static_cast<std::size_t>(got));
        // pid (comm) state ppid pgrp session ...: the name may hold blanks
        // and parentheses, so the fields are counted after its last ")".
        const auto close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = 0;
        long parent = 0, group = 0, session = 0;
        // In "42 (a) b) S 1 42 40" the last ")" is the one after b, and the fields read are S, 1,
        // 42 and 40, the session. A zombie is left out, as it has already ended.
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", &state, &parent, &group, &session) == 4 &&
            session == leader && state != 'Z') {
            found.push_back(static_cast<pid_t>(pid));
        }
    }
    closedir(proc);
    return found;
}

namespace {

// Waits for `child` and ends as it ended: a shell between a host and the
// door.
[[noreturn]] void end_as(pid_t child) {
    int status = 0;
    // A signal that interrupts the wait is no end of the child.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Dies of the same signal instead of exiting with a number, so the process above sees what it
    // would have seen from the door. The core limit is 0 because this copy's core would be of no
    // use.
    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        kill(getpid(), WTERMSIG(status));
    }
    // 122 is reached when the signal sent above did not end this process, for example because it
    // is blocked.
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 122);
}

// The session leader of a job-control start: puts the door in a process
// group of its own in the terminal's foreground, waits for it and ends as
// it ended.
void run_as_job(char** argv, char** envp, const StartOptions& options) {
    pid_t job = fork();
    if (job == 0) {
        // The new group is still in the background when it asks for the terminal, and that request
        // raises SIGTTOU, which would stop it; hence the signal is ignored first. prepare_child
        // then puts the default back for the door.
        setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(0, getpid());
        prepare_child(options);
        execvpe(argv[0], argv, envp);
        _exit(121);
    }
    end_as(job);
}

}  // namespace

// Everything is allocated and opened before the fork where possible, so a failure there throws in
// the test; after it the child can report one only by its exit status: 120 for the directory, 121
// for the command.
void DoorProcess::start(const Command& command, const std::string& directory, const StartOptions& options) {
    const Line line = line_;
    // execvpe wants pointers to writable text. They point into this vector's strings, so it must
    // not change once they are taken.
    std::vector<std::string> argv_text = command.argv;
    std::vector<char*> argv;
    for (auto& a : argv_text) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> env_text = {"TZ=UTC"};
    for (char** e = environ; *e; ++e) {
        // An inherited TZ is dropped, as two entries of that name would leave it open which one
        // the door gets.
        if (std::strncmp(*e, "TZ=", 3) != 0) {
            env_text.emplace_back(*e);
        }
    }
    env_text.insert(env_text.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (auto& e : env_text) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int errors[2];
    // Close-on-exec throughout, so the door inherits just the copies dup2 makes and no spare end
    // that would keep a pipe open.
    if (pipe2(errors, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    int child_in = -1, child_out = -1;
    std::string slave_name;
    if (line == Line::Terminal) {
        // The one master carries both directions; the door's side is opened in the child, after
        // setsid.
        to_door_ = from_door_ = open_pty_master(slave_name);
    } else if (line == Line::TerminalInput) {
        to_door_ = open_pty_master(slave_name);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            fail("pipe");
        }
        from_door_ = out[0];
        child_out = out[1];
    } else if (line == Line::Pipes || line == Line::NonBlockingPipes) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            fail("pipe");
        }
        child_in = in[0];
        to_door_ = in[1];
        from_door_ = out[0];
        child_out = out[1];
        if (line == Line::NonBlockingPipes) {
            // Set on the door's ends alone: the other ends of the pipes are separate open files,
            // so the test's reads and writes still block.
            fcntl(child_in, F_SETFL, O_NONBLOCK);
            fcntl(child_out, F_SETFL, O_NONBLOCK);
        }
    } else {
        int pair[2];
        if (line == Line::Tcp) {
            tcp_pair(pair);
        } else if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            fail("socketpair");
        }
        // One descriptor serves both ways on each side, which the closing code here and in the
        // destructor has to allow for.
        to_door_ = from_door_ = pair[0];
        child_in = child_out = pair[1];
    }

    std::string standard_name;
    int standard_child = -1;
    using Standard = StartOptions::Standard;
    // options.standard counts only with a handed-over descriptor; otherwise the line itself is on
    // 0 and 1.
    if (options.hand_over_fd >= 0 && options.standard == Standard::Terminal) {
        standard_fd_ = open_pty_master(standard_name);
    } else if (options.hand_over_fd >= 0 && options.standard == Standard::Socket) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            fail("socketpair");
        }
        standard_fd_ = pair[0];
        standard_child = pair[1];
    }
    int stray_child = -1;
    if (options.stray_socket_fd >= 0) {
        int pair[2];
        tcp_pair(pair);
        // The test keeps this end so that stray_output can show whether the door wrote to a socket
        // that is not its caller's.
        stray_fd_ = pair[0];
        stray_child = pair[1];
    }

    pid_ = fork();
    if (pid_ < 0) {
        fail("fork");
    }
    if (pid_ == 0) {
        // The child leads a new session, which has no controlling terminal yet and whose number is
        // pid_; the destructor finds the door's relatives by it.
        setsid();
        if (line == Line::Terminal) {
            child_in = child_out = open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
        } else if (line == Line::TerminalInput) {
            // With O_NOCTTY the door reads a terminal that is not its controlling one.
            child_in = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        }
        int errors_out = errors[1];
        if (options.hand_over_fd >= 0) {
            // Out of the way first, so that no descriptor lands on another.
            int line_fd = fcntl(child_in, F_DUPFD, 100);
            // The pipe's own descriptor may have the very number the line is handed over on, and
            // the dup2 below would then close it.
            errors_out = fcntl(errors[1], F_DUPFD, 100);
            dup2(line_fd, options.hand_over_fd);  // inherited: no close-on-exec
            close(line_fd);
            int standard = options.standard == Standard::Terminal ? open(standard_name.c_str(), O_RDWR | O_NOCTTY)
                           : options.standard == Standard::Socket ? standard_child
                                                                  : open("/dev/null", O_RDWR);
            child_in = child_out = standard;
        }
        if (stray_child >= 0) {
            // The line's own descriptors out of the stray socket's way.
            for (int* fd : {&child_in, &child_out}) {
                if (*fd == options.stray_socket_fd) {
                    *fd = fcntl(*fd, F_DUPFD, 100);
                }
            }
            int moved = fcntl(stray_child, F_DUPFD, 100);
            dup2(moved, options.stray_socket_fd);  // inherited: no close-on-exec
            close(moved);
        }
        dup2(child_in, 0);
        dup2(child_out, 1);
        dup2(errors_out, 2);
        // A copy made by F_DUPFD has no close-on-exec and would stay open in the door; errors[1]
        // itself closes at exec.
        if (errors_out != errors[1]) {
            close(errors_out);
        }
        if (chdir(directory.c_str()) != 0) {
            // _exit, so that the test's exit handlers and its copied stream buffers do not run a
            // second time in the child.
            _exit(120);
        }
        if (options.in_child) {
            options.in_child();
        }
        for (int level = 0; level < options.processes_above; ++level) {
            // The parent of each fork stays behind in end_as and the child goes on. With 2 levels,
            // pid_ waits for a second process, which waits for the door.
            if (const pid_t below = fork(); below != 0) {
                end_as(below);
            }
        }
        if (options.job_control) {
            // Does not return: one branch becomes the door and the other ends in end_as.
            run_as_job(argv.data(), envp.data(), options);
        }
        prepare_child(options);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(121);
    }
    // While the parent held this end, the error pipe would never report its end, and the last loop
    // of finish() would wait for it forever.
    close(errors[1]);
    errors_fd_ = errors[0];
    for (int fd : {standard_child, stray_child}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    // child_in was opened inside the child here, and for Terminal both were, so the parent has no
    // such descriptor to close.
    if (line == Line::TerminalInput) {
        close(child_out);
    } else if (line != Line::Terminal) {
        close(child_in);
        if (child_out != child_in) {
            close(child_out);
        }
    }
}

DoorProcess::~DoorProcess() {
    // The wait after the kill collects the child, so it does not stay behind as a zombie.
    if (!reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Whatever the door's session still holds (the door itself where a
    // host's script or shell stood above it, and anything it started)
    // ends with the test: a failed row leaves no process behind. Its
    // leader's pid is not reused while the session has members.
    if (pid_ > 0) {
        for (pid_t left : processes_of_session(pid_)) {
            kill(left, SIGKILL);
        }
    }
    if (to_door_ >= 0) {
        close(to_door_);
    }
    // The two are equal on a terminal or socket, and closing a number twice could close something
    // opened in between.
    if (from_door_ >= 0 && from_door_ != to_door_) {
        close(from_door_);
    }
    if (errors_fd_ >= 0) {
        close(errors_fd_);
    }
    for (int fd : {standard_fd_, stray_fd_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void DoorProcess::type(std::string_view keys) {
    // Keys typed after the door has ended are lost, as a caller's are: the
    // write's SIGPIPE, held while it is made, must not end the test.
    sigset_t pipe_signal, before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    while (!keys.empty()) {
        ssize_t n = ::write(to_door_, keys.data(), keys.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EPIPE) {
                const struct timespec at_once = {};
                // Takes the SIGPIPE that the failed write left pending; otherwise it would be
                // delivered as soon as the old mask is back.
                sigtimedwait(&pipe_signal, nullptr, &at_once);
                break;  // the door has gone
            }
            // pthread_sigmask returns its error and leaves errno alone, so fail still reports the
            // write's.
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            fail("typing");
        }
        // A write may take just part of the keys; the loop goes on with the rest.
        keys.remove_prefix(static_cast<std::size_t>(n));
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// False means that the output has ended; a wait that brought nothing gives true, so callers need a
// deadline of their own.
bool DoorProcess::pump(std::chrono::milliseconds wait) {
    if (output_ended_) {
        return false;
    }
    struct pollfd fds[2] = {{from_door_, POLLIN, 0}, {errors_fd_, POLLIN, 0}};
    int n = poll(fds, errors_fd_ >= 0 ? 2 : 1, static_cast<int>(wait.count()));
    if (n <= 0) {
        return true;
    }
    char chunk[65536];
    // Not just POLLIN: a hangup must lead to the read as well, since that is where the end is
    // noticed.
    if (fds[0].revents) {
        ssize_t got = read(from_door_, chunk, sizeof chunk);
        if (got > 0) {
            output_.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            output_ended_ = true;  // EOF, or EIO from a terminal whose door has gone
        }
    }
    if (errors_fd_ >= 0 && fds[1].revents) {
        ssize_t got = read(errors_fd_, chunk, sizeof chunk);
        if (got > 0) {
            errors_.append(chunk, static_cast<std::size_t>(got));
        } else {
            close(errors_fd_);
            errors_fd_ = -1;
        }
    }
    return !output_ended_;
}

// Output from before the call counts too, so to wait for a marker's second appearance a test asks
// for a count of 2.
bool DoorProcess::wait_for(std::string_view marker, std::chrono::milliseconds limit, int count) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // Counted from the start, none overlapping, each byte looked at once
    // however much output comes: a page of many megabytes costs the
    // reader no more than it costs the door (the benchmark times both).
    std::size_t found = 0, next = 0;
    const auto seen_enough = [&] {
        for (std::size_t at; (at = output_.find(marker, next)) != std::string::npos;) {
            ++found;
            next = at + marker.size();
        }
        // Leaves the last marker.size() - 1 bytes for the next look, as a marker may arrive in two
        // parts: with 10 bytes and a marker of 4, next becomes 7. The max keeps it behind a match
        // already counted, and adding 1 first avoids going below zero.
        if (output_.size() + 1 > marker.size()) {
            next = std::max(next, output_.size() + 1 - marker.size());
        }
        return found >= static_cast<std::size_t>(count);
    };
    while (!seen_enough()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !pump(std::min(left, std::chrono::milliseconds(50)))) {
            return seen_enough();
        }
    }
    return true;
}

void DoorProcess::end_input() {
    if (line_ == Line::Pipes || line_ == Line::NonBlockingPipes) {
        close(to_door_);
        to_door_ = -1;
    } else if (line_ == Line::Socket || line_ == Line::Tcp) {
        // Closes the sending half alone, so the door sees the end of its input and its output can
        // still be read.
        shutdown(to_door_, SHUT_WR);
    } else if (line_ == Line::TerminalInput) {
        close(to_door_);  // hangs up the terminal; the output pipe stays
        to_door_ = -1;
    } else {
        // The master is both directions at once, so the hangup takes the output too; output_ended_
        // keeps pump from polling a closed descriptor.
        close(to_door_);
        to_door_ = from_door_ = -1;
        output_ended_ = true;
    }
}

void DoorProcess::close_output() {
    if (line_ == Line::Pipes || line_ == Line::NonBlockingPipes || line_ == Line::TerminalInput) {
        close(from_door_);
    } else {
        // A shared descriptor cannot lose one direction here, so the door's input ends with its
        // output.
        close(to_door_);
        to_door_ = -1;
    }
    from_door_ = -1;
    output_ended_ = true;
}

void DoorProcess::signal(int signal_number) {
    // Reaches the first process started. With processes_above or job_control that one stands above
    // the door, and signal_foreground is the way to the job.
    kill(pid_, signal_number);
}

void DoorProcess::signal_foreground(int signal_number) {
    pid_t group = tcgetpgrp(to_door_);
    // tcgetpgrp gives -1 on failure, and negated that would be process 1; a 0 would mean the
    // test's own group.
    if (group > 0) {
        kill(-group, signal_number);
    }
}

char DoorProcess::foreground_state() const {
    pid_t group = tcgetpgrp(to_door_);
    std::ifstream stat("/proc/" + std::to_string(group) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto paren = text.rfind(')');
    // The state letter stands two places after the name's last ")", as in ") T 1"; without a
    // readable entry the text is empty and the answer is '?'.
    return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : '?';
}

Finished DoorProcess::finish(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    Finished result;
    while (!reaped_) {
        // Asks without waiting and reads in between: a door with more output than the line holds
        // would otherwise block in its write and not end.
        pid_t done = waitpid(pid_, &wait_status_, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &wait_status_, 0);
            reaped_ = true;
            result.exited = false;
            result.output = output_;
            result.errors = errors_;
            result.status = -1;
            return result;
        }
        if (!pump(20ms)) {
            // Once the output has ended pump returns at once, so this pause keeps the loop from
            // spinning until the door exits.
            usleep(2000);
        }
    }
    // Whatever is still in the line after the door ended.
    while (pump(20ms) && std::chrono::steady_clock::now() < deadline) {
    }
    while (errors_fd_ >= 0) {
        char chunk[4096];
        ssize_t got = read(errors_fd_, chunk, sizeof chunk);
        if (got <= 0) {
            close(errors_fd_);
            errors_fd_ = -1;
        } else {
            errors_.append(chunk, static_cast<std::size_t>(got));
        }
    }
    result.exited = true;
    result.output = output_;
    result.errors = errors_;
    // As shells report it: a door ended by SIGTERM (15) gives 143.
    result.status = WIFEXITED(wait_status_) ? WEXITSTATUS(wait_status_) : 128 + WTERMSIG(wait_status_);
    return result;
}

// Like finish, but nothing is read meanwhile, so the door can face a line that stays full. The
// output returned is what earlier calls had read, and the errors are not filled in.
Finished DoorProcess::finish_unread(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    Finished result;
    while (!reaped_ && waitpid(pid_, &wait_status_, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &wait_status_, 0);
            reaped_ = true;
            result.output = output_;
            return result;
        }
        usleep(5000);
    }
    reaped_ = true;
    result.exited = true;
    result.output = output_;
    result.status = WIFEXITED(wait_status_) ? WEXITSTATUS(wait_status_) : 128 + WTERMSIG(wait_status_);
    return result;
}

struct termios DoorProcess::terminal_modes() const {
    struct termios modes = {};
    if ((line_ == Line::Terminal || line_ == Line::TerminalInput) && to_door_ >= 0) {
        // Asked of the master, which answers with the modes the door set on its side; another kind
        // of line gives a structure of zeros.
        tcgetattr(to_door_, &modes);
    }
    return modes;
}

namespace {

// What `fd` holds now, without waiting.
std::string waiting_on(int fd) {
    std::string got;
    char chunk[4096];
    struct pollfd p = {fd, POLLIN, 0};
    // The zero timeout before each read keeps it from blocking. What is read is gone from the
    // line, so a second call gives just what came since.
    while (fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace

std::string DoorProcess::standard_output() {
    return waiting_on(standard_fd_);
}

std::string DoorProcess::stray_output() {
    return waiting_on(stray_fd_);
}

struct termios DoorProcess::standard_modes() const {
    struct termios modes = {};
    tcgetattr(standard_fd_, &modes);
    return modes;
}

void DoorProcess::type_on_standard_input(std::string_view keys) {
    if (write(standard_fd_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        fail("typing on standard input");
    }
}

// An empty answer means a trace can be made; any other is the reason to skip the test.
std::string why_no_trace(const char* what_else) {
    if (system("command -v strace >/dev/null 2>&1") != 0) {
        return "strace is not installed";
    }
    return wrapped_by("valgrind") ? std::string("valgrind ") + what_else : std::string();
}

std::vector<std::string> tracer(const std::string& calls, const std::string& file) {
    // Words for the front of the door's command. Leak detection is off because LeakSanitizer does
    // not work under ptrace, -f follows child processes, and -o keeps the trace out of the door's
    // standard error.
    return {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-qq", "-e", "trace=" + calls, "-o", file};
}

bool wrapped_by(const char* tool) {
    const char* wrapper = getenv("MOXPEEK_TEST_WRAPPER");
    return wrapper && std::strstr(wrapper, tool) != nullptr;
}

bool same_modes(const struct termios& a, const struct termios& b) {
    // Compared field by field: the line speeds and the line discipline are left out, and so is any
    // padding, which a comparison of the whole structure would include.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The modes of a new pseudo-terminal that no door has touched, as a measure for what a door should
// leave behind.
struct termios cooked_modes() {
    std::string slave;
    int master = open_pty_master(slave);
    struct termios modes = {};
    tcgetattr(master, &modes);
    close(master);
    return modes;
}

}  // namespace moxpeek::e2e
