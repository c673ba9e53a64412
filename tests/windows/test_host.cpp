// A Windows host as the tests need one: it listens on loopback, accepts
// one caller, makes the caller's socket inheritable, writes DOOR32.SYS in
// the node directory with that socket's handle on line 2 and starts the
// door there with handle inheritance, as Windows hosts start their doors.
// It prints the port it listens on, then the door's exit code.
//
//   test_host.exe NODE_DIR DOOR [LINE 4 [LINE 2 [LINE 1]]]
//
// LINE 4 is the board's name (Synchronet's makes the line raw); LINE 2, a
// handle to write in the socket's place (one that is no socket); LINE 1,
// the line's type (1, a COM port).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winsock2.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: test_host NODE_DIR DOOR [BBS NAME]\n");
        return 64;
    }
    const std::string node = argv[1], door = argv[2];
    const std::string bbs = argc > 3 ? argv[3] : "Moxie BBS";
    const std::string handle_text = argc > 4 ? argv[4] : "";
    const std::string type = argc > 5 ? argv[5] : "2";
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return 70;
    }
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 71;
    }
    std::printf("port %u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    SOCKET caller = accept(listener, nullptr, nullptr);
    if (caller == INVALID_SOCKET) {
        return 72;
    }
    closesocket(listener);
    SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    const std::string drop = node + "\\DOOR32.SYS";
    FILE* f = std::fopen(drop.c_str(), "wb");
    if (!f) {
        return 73;
    }
    const std::string handle =
        handle_text.empty() ? std::to_string(static_cast<unsigned long long>(caller)) : handle_text;
    std::fprintf(f, "%s\r\n%s\r\n38400\r\n%s\r\n2\r\nAda Lovelace\r\nAda\r\n30\r\n90\r\n1\r\n1\r\n", type.c_str(),
                 handle.c_str(), bbs.c_str());
    std::fclose(f);

    std::string command = "\"" + door + "\" DOOR32.SYS";
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(door.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, node.c_str(), &start,
                        &process)) {
        std::printf("CreateProcess failed: %lu\n", GetLastError());
        return 74;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("exit %lu\n", code);
    std::fflush(stdout);
    closesocket(caller);
    return 0;
}
