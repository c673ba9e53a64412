// Measures the door as a host runs it, each figure beside a reference run
// on the same machine at the same time, and prints one table.
//
//   bench [--short]
//
// --short runs every measurement briefly, to show the benchmark works; its
// figures are not worth quoting.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/host_fixture.hpp"

// Starts the door and small reference programs as child processes, drives them the way a caller
// would, and compares their times, processor use, system calls and memory. A measurement sets up
// its own host directory, waits for known bytes in the output before it types a key, and appends
// finished text and a verdict to the shared list of rows. Nothing is printed until main has run
// the chosen measurements one after another, so the table follows the order of the calls there.
// The harness in e2e/host_fixture.hpp supplies the processes, the lines they run on and the drop
// files.
extern char** environ;

using namespace moxpeek::e2e;
using Clock = std::chrono::steady_clock;

namespace {

// The bytes that mark the start of a pass in live output. calls_per_pass cannot search for this
// string as it stands, because strace writes the escape byte in its own notation.
const std::string PASS_START = "\x1b[1;34;40mPRESS A KEY";
// A cursor move to row 22, column 35. The page timings stop when it arrives, so a change to the
// screen's layout that moves this position must change it here too.
const std::string PAGE_DONE = "\x1b[22;35H";
constexpr double LINGER_MS = MOXPEEK_LINGER_MS;    // the door's wait for a terminal's last bytes
const std::string PROMPT_END = "\x1b[0;1;33m): ";  // the question's last bytes, in either character set
// One pass is 66 pauses of 18 ms, so 1188 ms. The pause count and length appear again as plain
// numbers in calls_per_pass and in its floor, and must change together.
constexpr double NOMINAL_PASS_MS = 66 * 18;
// A pattern the door is not expected to send: waiting for it with no time allowed makes wait_for
// take in what has arrived and return.
const std::string NEVER = "\x01\x02never";

bool quick = false;

struct Row {
    std::string figure, value, target, reference, verdict;
};
// Shared by all the measurements, which only append. print_table reads it at the end, and a short
// run overwrites the verdicts just before that.
std::vector<Row> rows;

// The pattern must take exactly one double, which is why callers join several calls to show
// several numbers. Text beyond 63 characters is cut off.
std::string format(const char* f, double v) {
    char text[64];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

// Takes its own copy, so sorting leaves the caller's values in the order they were measured. An
// even count averages the middle two: 1, 2, 4, 10 gives 3. An empty list gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// Processor time the scheduler has charged to a process, in nanoseconds.
double cpu_ns(pid_t pid) {
    // The first number in this file is the time spent on the processor; the others are not read.
    // If the file cannot be opened the result stays 0, so a process has to be read before it is
    // reaped.
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns;
}

double total_cpu_ns(const std::vector<DoorProcess*>& processes) {
    double ns = 0;
    for (auto* p : processes) {
        ns += cpu_ns(p->pid());
    }
    return ns;
}

// A host with the sample callers and the default screen, the door's or
// one of `screen_bytes`.
struct SampleHost : HostInstall {
    // With no bytes given, the screen is the door's own art file. Both files are opened in binary
    // mode so that their bytes reach the host unchanged.
    explicit SampleHost(const std::string* screen_bytes = nullptr) {
        std::ifstream users(MOXPEEK_SOURCE_DIR "/data/sample/USER.LST", std::ios::binary);
        std::stringstream u;
        u << users.rdbuf();
        set_user_file(u.str());
        if (screen_bytes) {
            set_screen(*screen_bytes);
        } else {
            std::ifstream art(MOXPEEK_SOURCE_DIR "/data/MOXPEEK.ANS", std::ios::binary);
            std::stringstream a;
            a << art.rdbuf();
            set_screen(a.str());
        }
    }
};

// Reads every process's output for `span`, so none of them blocks.
void drain(std::vector<DoorProcess*>& all, std::chrono::milliseconds span) {
    // Visits the processes in turn without blocking on any one of them, then sleeps 5 ms. A
    // process whose output went unread would in time fill its line and stop in a write, and its
    // processor time would no longer be that of a normal wait. The clock is checked only between
    // rounds, so the span is a minimum.
    auto end = Clock::now() + span;
    while (Clock::now() < end) {
        for (auto* p : all) {
            p->wait_for(NEVER, std::chrono::milliseconds(0));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ------------------------------------------------------------ waiting cost

// Processor time of `doors` doors in the key wait and as many floors, all
// side by side for `span`; returns {door ms, floor ms}.
std::pair<double, double> waiting_round(int doors, std::chrono::seconds span) {
    SampleHost host;
    std::vector<std::unique_ptr<DoorProcess>> waiting, floors;
    for (int i = 0; i < doors; ++i) {
        waiting.push_back(
            std::make_unique<DoorProcess>(Line::Terminal, std::vector<std::string>{host.drop_file}, host.dir.path()));
    }
    // The question is answered at every door before any animation is waited for, so the doors get
    // under way together. The floors start only once all doors have reached the key wait.
    for (auto& d : waiting) {
        d->wait_for(PROMPT, std::chrono::seconds(10));
        d->type("y");
    }
    for (auto& d : waiting) {
        d->wait_for(PASS_START, std::chrono::seconds(10));
    }
    for (int i = 0; i < doors; ++i) {
        floors.push_back(std::make_unique<DoorProcess>(Line::Terminal, Command{{MOXPEEK_FLOOR}}, host.dir.path()));
    }
    // These lists borrow pointers from the two vectors above, which own the processes and must
    // outlive them.
    std::vector<DoorProcess*> door_list, floor_list, all;
    for (auto& d : waiting) {
        door_list.push_back(d.get());
    }
    for (auto& f : floors) {
        floor_list.push_back(f.get());
    }
    all = door_list;
    all.insert(all.end(), floor_list.begin(), floor_list.end());
    // Lets the newly started floors settle, so that their start-up falls before the first reading
    // and not inside the measured span.
    drain(all, std::chrono::milliseconds(100));

    // Readings are differences of running totals, taken before and after the same drain for both
    // groups. Whatever the doors spent on starting and drawing the page is already in the first
    // total and cancels out.
    double door0 = total_cpu_ns(door_list), floor0 = total_cpu_ns(floor_list);
    drain(all, span);
    double door1 = total_cpu_ns(door_list), floor1 = total_cpu_ns(floor_list);
    // Only the doors are sent a key. The floor program reads no input, so a key would not end it.
    for (auto* d : door_list) {
        d->type("k");
        d->finish(std::chrono::seconds(5));
    }
    return {(door1 - door0) / 1e6, (floor1 - floor0) / 1e6};
}

// The verdict uses the median of the rounds' ratios, not the ratio of the medians: door and floor
// in one round share the same machine load. Rounds of 105/100, 130/125 and 220/200 ms give 1.05,
// 1.04 and 1.10, so a median of 1.05, which meets the target although the last round was twice as
// slow.
void waiting_cost(int doors, std::chrono::seconds span, int rounds) {
    std::vector<double> ratios, door_ms, floor_ms;
    std::string each;
    for (int r = 0; r < rounds; ++r) {
        auto [door, floor] = waiting_round(doors, span);
        ratios.push_back(door / floor);
        door_ms.push_back(door);
        floor_ms.push_back(floor);
        each += format(r ? ", %.2f" : "%.2f", door / floor);
    }
    double ratio = median(ratios);
    std::string what =
        doors == 1 ? "processor time while waiting" : "many callers (" + std::to_string(doors) + " doors)";
    rows.push_back({what + " (" + std::to_string(rounds) + " rounds of " + std::to_string(span.count()) + " s)",
                    format("median %.1f ms", median(door_ms)) + format(" (%.2f x; rounds: ", ratio) + each + ")",
                    "<= 1.1 x floor", format("floor: median %.1f ms", median(floor_ms)),
                    ratio <= 1.1 ? "met" : "MISSED"});
}

// -------------------------------------------------------- animation period

// The door's arguments before its drop file: none, or a UTF-8 caller's.
std::vector<std::string> door_args(bool utf8, const std::string& drop_file) {
    std::vector<std::string> args;
    if (utf8) {
        args.push_back("--charset=utf-8");
    }
    args.push_back(drop_file);
    return args;
}

const char* caller_kind(bool utf8) {
    return utf8 ? ", UTF-8 caller" : "";
}

// Times the gaps between successive pass starts as they are seen here, so a steady delay in
// reading cancels out. The median has to be close to nominal and no single pass may stray far. A
// median of 1194 ms is 0.51 % over 1188 and would do, but one pass of 1230 ms is 3.5 % off and
// misses the target.
void animation_period(int passes, bool utf8) {
    SampleHost host;
    DoorProcess door(Line::Terminal, door_args(utf8, host.drop_file), host.dir.path());
    door.wait_for(PROMPT_END);
    door.type("y");
    std::vector<Clock::time_point> starts;
    // One more start than passes is needed, since a period lies between two starts. The rising
    // count makes each wait look for a later start than the one before.
    for (int i = 1; i <= passes + 1; ++i) {
        door.wait_for(PASS_START, std::chrono::seconds(10), i);
        starts.push_back(Clock::now());
    }
    door.type("k");
    door.finish();
    std::vector<double> periods;
    double worst = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        double ms = std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count();
        periods.push_back(ms);
        worst = std::max(worst, std::fabs(ms - NOMINAL_PASS_MS) / NOMINAL_PASS_MS * 100);
    }
    double med = median(periods);
    double off = (med - NOMINAL_PASS_MS) / NOMINAL_PASS_MS * 100;
    rows.push_back({"animation period (" + std::to_string(passes) + " passes" + caller_kind(utf8) + ")",
                    format("median %.1f ms", med) + format(" (%+.2f %%)", off) + format(", worst %.2f %%", worst),
                    "median within 1 %, none over 3 %", format("nominal %.0f ms", NOMINAL_PASS_MS),
                    std::fabs(off) <= 1 && worst <= 3 ? "met" : "MISSED"});
}

// ------------------------------------------------- system calls per pass

// The system calls `trace` (strace's output, one process) holds between
// each two starts of a pass, as {writes, every call}; a pass starts where
// `starts` says a line does.
template <typename Starts>
std::vector<std::pair<int, int>> calls_per_span(const std::string& trace, Starts starts) {
    // The counters stay at -1 until the first start, so calls made while the program loads belong
    // to no span. A start closes the span before it and is itself counted in the new one. The
    // lines start, pause, write, pause, start give one span of {2, 4}. The calls after the last
    // start are dropped, as that pass may be incomplete.
    std::ifstream in(trace);
    std::string line;
    std::vector<std::pair<int, int>> spans;
    int writes = -1, calls = -1;
    while (std::getline(in, line)) {
        if (line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) {
            continue;  // the exit and signals: no calls
        }
        // The test runs exactly once for each line that is not skipped, in the trace's order. The
        // floor's test depends on this, because it counts pauses as it goes.
        if (starts(line)) {
            if (calls >= 0) {
                spans.push_back({writes, calls});
            }
            writes = calls = 0;
        }
        if (calls >= 0) {
            ++calls;
            // Adds 1 only for a write to standard output; writes to other descriptors count as
            // calls alone.
            writes += line.rfind("write(1,", 0) == 0;
        }
    }
    return spans;
}

// Every system call of a pass of the animation, the writes among them,
// beside the floor's for as many pauses (66): a pause and a byte each.
void calls_per_pass(bool utf8) {
    SampleHost host;
    const std::string trace = host.dir.path() + "/door.trace";
    // The string limit of 64 is raised from strace's default of 32, so that a write's colour code
    // and text can both show up in the trace line that is searched for them.
    Command command{{"strace", "-qq", "-e", "signal=none", "-s", "64", "-o", trace, MOXPEEK_BINARY}};
    for (const auto& arg : door_args(utf8, host.drop_file)) {
        command.argv.push_back(arg);
    }
    DoorProcess door(Line::Terminal, command, host.dir.path());
    door.wait_for(PROMPT_END, std::chrono::seconds(10));
    door.type("y");
    // Waiting for the fourth start before the key leaves three whole passes between starts. The
    // key's own handling falls in the fourth, which is not counted.
    door.wait_for(PASS_START, std::chrono::seconds(10), 4);
    door.type("k");
    // The door has to be gone before its trace is read, or the file could still be growing.
    door.finish();
    const auto passes = calls_per_span(trace, [](const std::string& line) {
        return line.rfind("write(1,", 0) == 0 && line.find("PRESS A KEY") != std::string::npos &&
               line.find("[1;34;40m") != std::string::npos;
    });

    const std::string floor_trace = host.dir.path() + "/floor.trace";
    {
        DoorProcess floor(Line::Terminal,
                          Command{{"strace", "-qq", "-e", "signal=none", "-o", floor_trace, MOXPEEK_FLOOR}},
                          host.dir.path());
        // 4752 ms is room for at most 264 pauses of 18 ms, and tracing makes it fewer. The floor
        // has no end of its own, so a signal stops it.
        std::this_thread::sleep_for(std::chrono::milliseconds(4 * 66 * 18));
        floor.signal(SIGTERM);
        floor.finish(std::chrono::seconds(5));
    }
    int pauses = 0;
    const auto floor_spans = calls_per_span(floor_trace, [&pauses](const std::string& line) {
        // The count goes up only on pause lines, because the right side is not evaluated for
        // others. Pauses 0, 66, 132 and so on start a span, so a span holds 66 pauses and the
        // bytes written after them: 132 calls where reading the clock needs no system call.
        return line.rfind("clock_nanosleep(", 0) == 0 && pauses++ % 66 == 0;
    });

    // The highest span counts, so one costly pass is enough to miss the target. If a trace gave no
    // spans the values remain -1, and the checks for that below stop an empty trace from passing
    // as a low figure.
    int writes = -1, calls = -1, floor_calls = -1;
    for (const auto& [w, c] : passes) {
        writes = std::max(writes, w);
        calls = std::max(calls, c);
    }
    for (const auto& span : floor_spans) {
        floor_calls = std::max(floor_calls, span.second);
    }
    const std::string kind = utf8 ? " (UTF-8 caller)" : "";
    rows.push_back({"writes per pass" + kind,
                    std::to_string(writes) + " (" + std::to_string(passes.size()) + " passes traced)", "<= 57",
                    "55 spinner frames and letters", writes >= 0 && writes <= 57 ? "met" : "MISSED"});
    rows.push_back({"system calls per pass" + kind, std::to_string(calls) + " (the writes, pauses and key checks)",
                    "<= the floor's", "floor: " + std::to_string(floor_calls) + " for 66 pauses and their bytes",
                    calls >= 0 && floor_calls > 0 && calls <= floor_calls ? "met" : "MISSED"});
}

// ------------------------------------------------------- whole declined run

double spawn_and_wait(const std::vector<std::string>& args) {
    // The pointers refer into the caller's strings, which stay alive until the child has been
    // waited for. posix_spawn does not search PATH, so the first argument must be a path.
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Input from /dev/null is at its end at once, so no key ever arrives and the run needs no
    // typing. Output goes to /dev/null too, which leaves terminal speed out of the figure.
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // The clock covers creating, loading, running and reaping the process; preparing the argument
    // list and the redirections is left outside it. The result is in microseconds.
    auto start = Clock::now();
    posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    int status;
    waitpid(pid, &status, 0);
    auto end = Clock::now();
    posix_spawn_file_actions_destroy(&files);
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// Door and reference run back to back, and the ratio is taken within the pair, so a slow spell of
// the machine tends to weigh on both sides.
void declined_run(int pairs) {
    SampleHost host;
    std::vector<double> ratios, doors, references;
    for (int i = 0; i < pairs; ++i) {
        double door = spawn_and_wait({MOXPEEK_BINARY, host.drop_file});
        double reference = spawn_and_wait({MOXPEEK_ONE_BYTE});
        ratios.push_back(door / reference);
        doors.push_back(door);
        references.push_back(reference);
    }
    double ratio = median(ratios);
    rows.push_back({"a whole declined run (" + std::to_string(pairs) + " pairs)",
                    format("median %.0f us", median(doors)) + format(" (%.2f x)", ratio), "<= 1.5 x",
                    format("one-byte program: %.0f us", median(references)), ratio <= 1.5 ? "met" : "MISSED"});
}

// ------------------------------------------------- "n" to gone, on a terminal

// From the caller's "n" at the question to the door's exit, on a terminal
// (where the door gives the line a moment for its last bytes), beside a
// program that answers the same way and nothing more.
void n_to_gone(int runs) {
    SampleHost host;
    // Works for both programs because the answer floor is handed the question's last bytes as its
    // argument and prints them. The clock starts only after those bytes are seen, so start-up is
    // not included.
    const auto gone_after_n = [&](DoorProcess& process) {
        process.wait_for(PROMPT_END);
        const auto start = Clock::now();
        process.type("n");
        process.finish();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> doors, floors;
    for (int i = 0; i < runs; ++i) {
        DoorProcess door(Line::Terminal, {host.drop_file}, host.dir.path());
        doors.push_back(gone_after_n(door));
        DoorProcess floor(Line::Terminal, Command{{MOXPEEK_ANSWER_FLOOR, std::string(PROMPT_END)}}, host.dir.path());
        floors.push_back(gone_after_n(floor));
    }
    // Judged by the difference of the medians, not by a ratio: the door may take its linger and 5
    // ms more than the floor.
    rows.push_back({"\"n\" to gone, on a terminal (" + std::to_string(runs) + " runs)",
                    format("median %.1f ms", median(doors)) + format(" (%.0f ms of it the linger)", LINGER_MS),
                    "the linger's length above the floor", format("floor: median %.1f ms", median(floors)),
                    median(doors) - median(floors) <= LINGER_MS + 5 ? "met" : "MISSED"});
}

// ------------------------------------------------------ yes to complete page

double yes_to_page_ms(int runs, bool utf8) {
    // A fresh door serves each run. The time stops at the page's last cursor move, so the key wait
    // and the exit that follow are not part of it.
    SampleHost host;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        DoorProcess door(Line::Terminal, door_args(utf8, host.drop_file), host.dir.path());
        door.wait_for(PROMPT_END);
        auto start = Clock::now();
        door.type("Y");
        door.wait_for(PAGE_DONE);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        door.type("k");
        door.finish();
    }
    return median(times);
}

void yes_to_page(int runs) {
    const double med = yes_to_page_ms(runs, false);
    rows.push_back({"yes to complete page (" + std::to_string(runs) + " runs)", format("median %.3f ms", med),
                    "median < 1 ms", "default screen file", med < 1 ? "met" : "MISSED"});
    // The code page 437 median just taken is the yardstick: with 0.50 ms there, a UTF-8 page of
    // 0.58 ms shows as +16 % and is within the limit of 0.60.
    const double utf8 = yes_to_page_ms(runs, true);
    rows.push_back({"yes to complete page, UTF-8 caller (" + std::to_string(runs) + " runs)",
                    format("median %.3f ms", utf8) + format(" (%+.0f %%)", (utf8 / med - 1) * 100),
                    "within 20 % of code page 437", format("code page 437: median %.3f ms", med),
                    utf8 <= med * 1.2 ? "met" : "MISSED"});
}

// --------------------------------------------------------------- peak memory

// The "Maximum resident set size" that /usr/bin/time -v reports for
// `command` run on pipes with `keys` typed, or -1. The harness starts
// every program with TZ=UTC (for the tests' dates); `without_tz` starts it
// with no TZ, as hosts do (telnetd, inetd, systemd services).
long max_rss_kb(const HostInstall& host, std::vector<std::string> command, const std::string& keys,
                bool without_tz = false) {
    // One fixed file per host directory, written anew by each run, so runs on the same host must
    // not overlap.
    const std::string report = host.dir.path() + "/time.txt";
    // The wrappers go on from the inside out. time stays directly in front of the command, so the
    // figure is the command's own, and env comes before time when TZ has to go.
    command.insert(command.begin(), {"/usr/bin/time", "-v", "-o", report});
    if (without_tz) {
        command.insert(command.begin(), {"env", "-u", "TZ"});
    }
    DoorProcess run(Line::Pipes, Command{command}, host.dir.path());
    run.type(keys);
    run.end_input();
    run.finish(std::chrono::seconds(60));
    std::ifstream in(report);
    std::string line;
    const std::string label = "Maximum resident set size (kbytes): ";
    while (std::getline(in, line)) {
        auto at = line.find(label);
        if (at != std::string::npos) {
            return std::stol(line.substr(at + label.size()));
        }
    }
    return -1;
}

// The reference goes through the same wrappers and the same TZ setting as the door. In the keys, y
// answers the question and x ends the key wait.
void peak_memory(int runs, bool without_tz) {
    SampleHost host;
    std::vector<double> door, reference;
    for (int i = 0; i < runs; ++i) {
        door.push_back(static_cast<double>(max_rss_kb(host, {MOXPEEK_BINARY, host.drop_file}, "yx", without_tz)));
        reference.push_back(static_cast<double>(max_rss_kb(host, {"/bin/true"}, "", without_tz)));
    }
    double ratio = median(door) / median(reference);
    rows.push_back({"peak memory of a whole run (" + std::to_string(runs) + " runs" +
                        (without_tz ? ", no TZ, as hosts start it" : ", TZ=UTC") + ")",
                    format("median %.0f KiB", median(door)) + format(" (%.2f x)", ratio), "<= 1.5 x /bin/true",
                    format("/bin/true: median %.0f KiB", median(reference)), ratio <= 1.5 ? "met" : "MISSED"});
}

// ------------------------------------------------------ screen-file scaling

void screen_scaling(std::size_t largest) {
    struct Point {
        std::size_t size;
        double ms;
        long rss_kb;
    };
    std::vector<Point> points;
    // The empty screen comes first because it is the base the others are measured from. With
    // 10,000,000 the rest are 1.25, 2.5, 5 and 10 MB.
    for (std::size_t size : {std::size_t{0}, largest / 8, largest / 4, largest / 2, largest}) {
        std::string art(size, '\xb1');
        // Makes lines of 79 characters and a line feed, 80 bytes each.
        for (std::size_t i = 79; i < art.size(); i += 80) {
            art[i] = '\n';
        }
        SampleHost host(&art);
        std::vector<double> times;
        // The fastest of several runs: the least disturbed by the machine.
        for (int i = 0; i < 5; ++i) {
            DoorProcess door = host.start(Line::Pipes);
            door.wait_for(PROMPT);
            auto start = Clock::now();
            // Both keys are sent at once, so no time is lost between the page and the key that
            // ends the run. The figure is the whole time to exit, and memory is taken from a
            // separate run below.
            door.type("yx");
            door.finish(std::chrono::seconds(60));
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        points.push_back({size, *std::min_element(times.begin(), times.end()),
                          max_rss_kb(host, {MOXPEEK_BINARY, host.drop_file}, "yx")});
    }
    const Point& base = points.front();
    const Point& top = points.back();
    std::string per_mb;
    bool linear = true;
    // Subtracting the empty screen's time leaves only the cost of the file's bytes, per million of
    // them. The loop starts at the second point, as the first has size 0 and cannot be divided by.
    double top_rate = (top.ms - base.ms) / (static_cast<double>(top.size) / 1e6);
    for (std::size_t i = 1; i < points.size(); ++i) {
        double rate = (points[i].ms - base.ms) / (static_cast<double>(points[i].size) / 1e6);
        per_mb += format("%.2f", rate) + (i + 1 < points.size() ? ", " : "");
        // Each size's rate is held against the rate of the largest, with half of it and 0.05 ms as
        // leeway. At 2.0 ms per MB the accepted range is 0.95 to 3.05.
        linear = linear && std::fabs(rate - top_rate) <= 0.5 * top_rate + 0.05;
    }
    double growth_kb = static_cast<double>(top.rss_kb - base.rss_kb);
    double file_kb = static_cast<double>(top.size) / 1024;
    rows.push_back({"screen-file scaling",
                    "ms per MB at 1/8, 1/4, 1/2, 1 of " + format("%.0f MB: ", top.size / 1e6) + per_mb,
                    "linear in size", format("empty screen: %.1f ms", base.ms), linear ? "met" : "MISSED"});
    rows.push_back({"screen-file memory",
                    format("peak grows %.0f KiB", growth_kb) + format(" for a %.0f KiB file", file_kb),
                    "fixed: no more than 512 KiB of growth", "empty screen: " + std::to_string(base.rss_kb) + " KiB",
                    growth_kb <= 512 ? "met" : "MISSED"});
}

// Peak memory of a whole run with the default page and with a screen file
// of `megabytes` MB, side by side.
void large_screen_memory(std::size_t megabytes) {
    SampleHost page;
    std::string art(megabytes * 1000 * 1000, '\xb1');
    for (std::size_t i = 79; i < art.size(); i += 80) {
        art[i] = '\n';
    }
    SampleHost large(&art);
    // clear alone may keep the capacity, so shrink_to_fit asks for it to be released. Otherwise
    // the benchmark would hold the whole screen in memory during the runs.
    art.clear();
    art.shrink_to_fit();
    std::vector<double> with_page, with_large;
    // The two pages take turns, so a drift in the machine's state touches both medians alike.
    for (int i = 0; i < 3; ++i) {
        with_page.push_back(static_cast<double>(max_rss_kb(page, {MOXPEEK_BINARY, page.drop_file}, "yx")));
        with_large.push_back(static_cast<double>(max_rss_kb(large, {MOXPEEK_BINARY, large.drop_file}, "yx")));
    }
    const double growth = median(with_large) - median(with_page);
    rows.push_back({"peak memory, a " + std::to_string(megabytes) + " MB screen file (3 runs)",
                    format("median %.0f KiB", median(with_large)) + format(" (%+.0f KiB)", growth),
                    "the default page's + 512 KiB", format("default page: median %.0f KiB", median(with_page)),
                    growth <= 512 ? "met" : "MISSED"});
}

// ------------------------------------------------- the DOOR32.SYS telnet line

// A DOOR32.SYS host whose caller is on a socket: handed over as a telnet
// line at descriptor 7, or (the reference) on standard input and output.
struct Door32Host : SampleHost {
    Door32Host(bool telnet, const std::string* screen_bytes) : SampleHost(screen_bytes), telnet_(telnet) {
        const std::string type = telnet ? "2" : "0";
        const std::string handle = telnet ? "7" : "0";
        // Replaces the drop file the base class set up, so the door is started from this one. The
        // handle in its second line has to agree with the descriptor that start_door hands over.
        drop_file = dir.write("DOOR32.SYS", type + "\r\n" + handle +
                                                "\r\n33600\r\nMoxie BBS\r\n1\r\nAda Lovelace\r\n\r\n30\r\n"
                                                "90\r\n1\r\n1\r\n");
    }
    // With no descriptor to hand over the value is -1, and the caller is then reached through
    // standard input and output.
    DoorProcess start_door() const {
        StartOptions options;
        options.hand_over_fd = telnet_ ? 7 : -1;
        options.standard = StartOptions::Standard::Socket;  // a terminal there would be the caller's
        return DoorProcess(Line::Socket, {drop_file}, dir.path(), {}, options);
    }
    bool telnet_;
};

// Yes to the page's last value, the median of `runs`, in ms.
double door32_page_ms(const Door32Host& host, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        DoorProcess door = host.start_door();
        door.wait_for(PROMPT);
        auto start = Clock::now();
        door.type("Y");
        door.wait_for(PAGE_DONE, std::chrono::seconds(60));
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        door.type("k");
        door.finish(std::chrono::seconds(60));
    }
    return median(times);
}

void telnet_line(int runs, std::size_t screen_size) {
    Door32Host telnet(true, nullptr), standard(false, nullptr);
    // These default-page medians serve twice: as the first row, and as the base that is taken off
    // the large screens below.
    double t = door32_page_ms(telnet, runs), s = door32_page_ms(standard, runs);
    rows.push_back({"yes to complete page, DOOR32.SYS telnet line (" + std::to_string(runs) + " runs)",
                    format("median %.3f ms", t) + format(" (%.2f x)", t / s), "median < 1 ms",
                    format("same page on standard output: median %.3f ms", s), t < 1 ? "met" : "MISSED"});

    // Every byte 0xFF, so telnet doubles all of them: the worst case.
    std::string art(screen_size, '\xff');
    for (std::size_t i = 79; i < art.size(); i += 80) {
        art[i] = '\n';
    }
    Door32Host big_telnet(true, &art), big_standard(false, &art);
    double bt = door32_page_ms(big_telnet, 9), bs = door32_page_ms(big_standard, 9);
    double mb = static_cast<double>(screen_size) / 1e6;
    // Only the extra time over the default page is compared. With 40.5 and 0.5 ms by telnet, 20.5
    // and 0.5 ms on standard output and 10 MB, that is 4.0 against 2.0 ms per MB, or 2.00 x.
    rows.push_back({"screen file over telnet, every byte doubled",
                    format("%.1f ms per MB", (bt - t) / mb) + format(" (%.2f x)", (bt - t) / (bs - s)),
                    "<= 3 x standard output", format("standard output: %.1f ms per MB", (bs - s) / mb),
                    (bt - t) <= 3 * (bs - s) ? "met" : "MISSED"});
}

// A caller's telnet client flooding the door with protocol bytes (IAC
// NOP) at the question: the door's processor time per megabyte, beside a
// floor's over the same seconds.
void input_flood(std::size_t megabytes) {
    Door32Host host(true, nullptr);
    DoorProcess door = host.start_door();
    door.wait_for(PROMPT);
    DoorProcess floor(Line::Terminal, Command{{MOXPEEK_FLOOR}}, host.dir.path());
    std::string noise;
    // 524,288 pairs of two bytes make exactly 1 MiB, the unit of the loop that sends it.
    for (std::size_t i = 0; i < (1u << 20) / 2; ++i) {
        noise += "\xff\xf1";
    }
    const double door0 = cpu_ns(door.pid()), floor0 = cpu_ns(floor.pid());
    const auto start = Clock::now();
    for (std::size_t i = 0; i < megabytes; ++i) {
        door.type(noise);
    }
    // The answer is queued behind all the noise, so the line ends after the question show that the
    // door has read its way through every byte before it.
    door.type("n");
    door.wait_for(PROMPT + "\r\n\r\n", std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Read before finish, while the door's entry under /proc can still be there; once the process
    // is reaped the total would read as 0.
    const double door_ms = (cpu_ns(door.pid()) - door0) / 1e6, floor_ms = (cpu_ns(floor.pid()) - floor0) / 1e6;
    door.finish(std::chrono::seconds(10));
    // The noise is sent in MiB but reported per million bytes, hence the factor. 671 ms for 64 MiB
    // is 10.5 ms per MiB and 10.0 ms per MB.
    const double per_mb = door_ms / static_cast<double>(megabytes) / 1.048576;
    rows.push_back({"telnet noise at the question, handed socket (" + std::to_string(megabytes) + " MiB)",
                    format("%.1f ms per MB", per_mb) + format(" (%.1f ms", door_ms) + format(" in %.2f s)", seconds),
                    "<= 20 ms per MB", format("floor: %.1f ms for the same seconds", floor_ms),
                    per_mb <= 20 ? "met" : "MISSED"});
}

// Prints a Markdown table whose last, unnamed column is the verdict. Cells are not escaped, so a
// row's text must not contain a vertical bar.
void print_table() {
    std::printf("| figure | measured | target | reference (same run) | |\n|---|---|---|---|---|\n");
    for (const auto& r : rows) {
        std::printf("| %s | %s | %s | %s | %s |\n", r.figure.c_str(), r.value.c_str(), r.target.c_str(),
                    r.reference.c_str(), r.verdict.c_str());
    }
}

}  // namespace

// The figures to measure: every one, or those named after --short (or
// alone): waiting, animation, calls, declined, gone, page, memory, telnet,
// scaling.
std::vector<std::string> wanted_names;

// An empty list selects everything. Names must match exactly, and one that matches no group
// selects nothing and gives no message.
bool wanted(const char* name) {
    return wanted_names.empty() || std::find(wanted_names.begin(), wanted_names.end(), name) != wanted_names.end();
}

int main(int argc, char** argv) {
    int first = 1;
    // The option counts only as the first argument. In "bench --short page" the names start at
    // index 2 and hold just "page"; in "bench page --short" the option is taken for a name, and
    // the page group runs in full.
    quick = argc > 1 && std::strcmp(argv[1], "--short") == 0;
    first += quick ? 1 : 0;
    wanted_names.assign(argv + first, argv + argc);
    if (wanted("waiting")) {
        waiting_cost(1, std::chrono::seconds(quick ? 2 : 10), quick ? 1 : 5);
        waiting_cost(quick ? 5 : 100, std::chrono::seconds(quick ? 2 : 10), 1);
    }
    for (bool utf8 : {false, true}) {
        if (wanted("animation")) {
            animation_period(quick ? 2 : 6, utf8);
        }
        if (wanted("calls")) {
            calls_per_pass(utf8);
        }
    }
    if (wanted("declined")) {
        declined_run(quick ? 10 : 200);
    }
    if (wanted("gone")) {
        n_to_gone(quick ? 5 : 50);
    }
    if (wanted("page")) {
        yes_to_page(quick ? 5 : 50);
    }
    if (wanted("memory")) {
        peak_memory(quick ? 3 : 15, false);
        peak_memory(quick ? 3 : 15, true);
        large_screen_memory(quick ? 10 : 100);
    }
    if (wanted("telnet")) {
        telnet_line(quick ? 5 : 20, quick ? (1u << 20) : 10'000'000);
        input_flood(quick ? 4 : 64);
    }
    // A short run leaves this out even when it is asked for by name, so "bench --short scaling"
    // prints a table with no rows.
    if (!quick && wanted("scaling")) {
        screen_scaling(10'000'000);  // too short a run makes nonsense of the per-MB figures
    }
    if (quick) {
        // Too few rounds to judge a figure by: the run shows the benchmark works.
        for (auto& r : rows) {
            r.verdict = "(smoke run)";
        }
        std::printf("Smoke run (--short): a few rounds of each figure, not enough to judge them by.\n\n");
    }
    print_table();
    // A missed target shows only in the table; the exit status does not carry it.
    return 0;
}
