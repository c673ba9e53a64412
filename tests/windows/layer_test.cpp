// The Windows layer on Windows (wine): its decisions on the machine's own
// answers, where no POSIX test can reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "windows/win_internal.hpp"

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

}  // namespace
}  // namespace moxpeek
