// The Windows layer on Windows (wine): its decisions on the machine's own
// answers, where no POSIX test can reach them.
#include <gtest/gtest.h>
// After windows.h, which the layer's header brings.
#include "windows/win_internal.hpp"
//
#include <tlhelp32.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "driver/command_line.hpp"
#include "driver/run.hpp"
#include "platform/session.hpp"
#include "support/drop_files.hpp"

namespace moxpeek {
namespace {

using windows::WinConsole;
using windows::WinFileSystem;

TEST(WinConsoleTest, AReadThatFailsIsTheLineGone) {
    // Input on a handle that refuses reads (a file opened for writing
    // only): the pump's read fails, which is a line gone (129), not the
    // end of the input (which the question takes for a no).
    char directory[MAX_PATH];
    char path[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof directory, directory), 0u);
    ASSERT_NE(GetTempFileNameA(directory, "mox", 0, path), 0u);
    HANDLE write_only = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    ASSERT_NE(write_only, INVALID_HANDLE_VALUE);
    windows::install_stop_handling();
    int status = -1;
    {
        WinConsole console(WinConsole::Kind::Standard, write_only, INVALID_HANDLE_VALUE);
        try {
            console.receive();
        } catch (const ProgramExit& exit) {
            status = exit.status;
        }
    }
    windows::restore_stop_handling();
    CloseHandle(write_only);  // the pump's thread ended at its failed read
    DeleteFileA(path);
    EXPECT_EQ(status, EXIT_HANGUP);
}

TEST(WinFileSystemTest, TheCurrentDirectoryListsAFileJustMade) {
    const char* name = "MOXLIST.TMP";
    HANDLE made = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    WinFileSystem files;
    const std::vector<std::string> names = files.list("");
    DeleteFileA(name);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << names.size() << " names listed";
}

// Keys put into the console's input as a keyboard puts them there.
void type_on(HANDLE console, const std::string& keys) {
    for (const char key : keys) {
        INPUT_RECORD record = {};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = TRUE;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.uChar.AsciiChar = key;
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputA(console, &record, 1, &written));
    }
}

int threads_of_this_process() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    }
    CloseHandle(snapshot);
    return count;
}

TEST(WinSessionTest, ARunOnTheConsoleLeavesItAsItWas) {
    // A sysop trying the door at a Command Prompt: the console's modes and
    // code pages are the prompt's again once the session has ended, a key
    // typed after the run is left for whoever reads next, and of the run's
    // threads only the write watch is left (it waits for a deadline, and
    // reads and writes nothing).
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD in_mode = 0, out_mode = 0;
    if (!GetConsoleMode(in, &in_mode) || !GetConsoleMode(out, &out_mode)) {
        GTEST_SKIP() << "no console here: scripts/cross-test.sh runs this test on a terminal";
    }
    const UINT code_page = GetConsoleCP(), output_code_page = GetConsoleOutputCP();
    char directory[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof directory, directory), 0u);
    const std::string place = std::string(directory) + "moxpeek-console-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(place.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA(place.c_str()));
    std::ofstream(place + "\\DOOR.SYS", std::ios::binary) << testing::door_sys();
    std::ofstream(place + "\\MOXPEEK.ANS", std::ios::binary) << "art";
    const int threads_before = threads_of_this_process();

    type_on(in, "yk");  // the answer, and the key that ends the wait
    int status = -1;
    {
        Session session;
        begin_run(session.platform());
        const char* argv[] = {"moxpeek", "DOOR.SYS"};
        status = run_door(read_command_line(2, argv));
    }
    const int threads_after = threads_of_this_process();  // before a failure's report, which may start some
    type_on(in, "z");
    Sleep(200);

    DWORD waiting = 0, in_after = 0, out_after = 0;
    GetNumberOfConsoleInputEvents(in, &waiting);
    GetConsoleMode(in, &in_after);
    GetConsoleMode(out, &out_after);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(in_after, in_mode);
    EXPECT_EQ(out_after, out_mode);
    EXPECT_EQ(GetConsoleCP(), code_page);
    EXPECT_EQ(GetConsoleOutputCP(), output_code_page);
    EXPECT_EQ(waiting, 1u) << "the key typed after the run";
    EXPECT_EQ(threads_after, threads_before + 1) << "threads left: the write watch alone";
    FlushConsoleInputBuffer(in);
    SetCurrentDirectoryA(directory);
    DeleteFileA((place + "\\DOOR.SYS").c_str());
    DeleteFileA((place + "\\MOXPEEK.ANS").c_str());
    RemoveDirectoryA(place.c_str());
}

TEST(WinLogTest, TheDoorsMessageTableGivesAnEventItsLine) {
    // Event Viewer shows an event as the message of its number in the
    // program registered for its source, the event's strings put in: the
    // door's own table (the tests run in the door's build directory).
    HMODULE door = LoadLibraryExA(".\\moxpeek.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(door, nullptr) << "error " << GetLastError();
    const char* line = "unable to read data from C:\\BBS\\NODE1\\DOOR.SYS: 100% gone";
    const DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(line)};
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, door,
                                   windows::MOXPEEK_EVENT_RUN_FAILED, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                   text, sizeof text, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(inserts)));
    const DWORD error = GetLastError();
    FreeLibrary(door);
    EXPECT_EQ(std::string(text, n), std::string(line) + "\r\n") << "error " << error;
}

TEST(WinLogTest, EachLineIsTheTablesMessage) {
    // The number the table above gives the line: an event of any other
    // shows Event Viewer's "description not found" instead.
    struct Recorded final : windows::EventReporter {
        void report(WORD type, DWORD id, const std::string& line) override { events.push_back({type, id, line}); }
        struct Event {
            WORD type;
            DWORD id;
            std::string line;
        };
        std::vector<Event> events;
    } recorded;
    windows::WinLog log(recorded);
    log.error("unable to display MOXPEEK.ANS");
    log.notice("the caller's time limit is kept");
    ASSERT_EQ(recorded.events.size(), 2u);
    EXPECT_EQ(recorded.events[0].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(recorded.events[1].type, EVENTLOG_INFORMATION_TYPE);
    for (const auto& event : recorded.events) {
        EXPECT_EQ(event.id, windows::MOXPEEK_EVENT_RUN_FAILED) << event.line;
    }
    EXPECT_EQ(recorded.events[0].line, "unable to display MOXPEEK.ANS");
}

}  // namespace
}  // namespace moxpeek
