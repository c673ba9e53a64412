// Feeds arbitrary bytes through the whole door on the fake platform: the
// input is split at "MOX|" into a drop file, a user file, a screen file and
// the caller's keys; a drop file starting "32|" or "DI|" is a DOOR32.SYS or
// a DORINFO1.DEF, any other a DOOR.SYS (of either kind). A DOOR32.SYS may
// name a handed line: descriptors 1 to 9 hold a socket, 10 to 19 a serial
// line, both with the same keys, so the telnet framing is fed too. Any
// crash, sanitizer report or leak is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/run.hpp"
#include "hostdata/host_data.hpp"
#include "multitask/multitask.hpp"
#include "screen/terminal.hpp"
#include "support/fake_platform.hpp"

using namespace moxpeek;
using namespace moxpeek::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[4];
    for (int i = 0; i < 3; ++i) {
        auto at = input.find("MOX|");
        parts[i] = input.substr(0, at);
        input = at == std::string_view::npos ? std::string_view() : input.substr(at + 4);
    }
    parts[3] = input;

    EventLog log;
    FakeClock clock(log);
    FakeConsole console(log, clock);
    FakeConsole handed(log, clock);
    FakeFileSystem files;
    FakeDos dos(log);
    FakeLines lines;
    for (int fd = 1; fd < 20; ++fd) {
        lines.usable[fd] = {fd < 10 ? LineType::Raw : LineType::Serial, &handed};
    }
    for (FakeConsole* line : {&console, &handed}) {
        line->type(parts[3]);
        line->input_ends = true;  // no caller waits for ever
    }
    const char* drop_name = "DOOR.SYS";
    if (parts[0].substr(0, 3) == "32|" || parts[0].substr(0, 3) == "DI|") {
        drop_name = parts[0][0] == '3' ? "DOOR32.SYS" : "DORINFO1.DEF";
        parts[0].remove_prefix(3);
    }
    files.files[drop_name] = std::string(parts[0]);
    // Wherever the drop file's line 18 points, the user file is there.
    files.anywhere["USER.LST"] = std::string(parts[1]);
    files.files["MOXPEEK.ANS"] = std::string(parts[2]);
    begin_run({&console, &clock, &files, &dos, &lines});

    const char* argv[] = {"moxpeek", drop_name};
    run_door(2, argv);
    finish_output();
    install_platform({});
    return 0;
}
