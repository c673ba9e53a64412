// Feeds arbitrary bytes through the whole door on the fake platform: the
// input is split at "MOX|" into a drop file, a user file, a screen file and
// the caller's keys. Any crash, sanitizer report or leak is a finding.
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
    FakeFileSystem files;
    FakeDos dos(log);
    console.type(parts[3]);
    console.input_ends = true;  // no caller waits for ever
    files.files["DOOR.SYS"] = std::string(parts[0]);
    // Wherever the drop file's line 18 points, the user file is there.
    files.anywhere["USER.LST"] = std::string(parts[1]);
    files.files["MOXPEEK.ANS"] = std::string(parts[2]);
    begin_run({&console, &clock, &files, &dos});

    const char* argv[] = {"moxpeek", "DOOR.SYS"};
    run_door(2, argv);
    finish_output();
    install_platform({});
    return 0;
}
