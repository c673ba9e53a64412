// The floor a waiting Windows door is measured against under wine: what
// any key wait on a pipe must do, and nothing more. It writes the frames
// in the file it is given (each the number of 18 ms pauses before it in a
// byte, a 4-byte little-endian length and its bytes: the door's own
// animation and pauses, as the benchmark recorded them) over and over,
// while a thread waits in a read of standard input; it ends when that
// input ends.
//   windows_floor FRAMES
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

HANDLE input_ended;

DWORD WINAPI read_input(void*) {
    char byte;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got == 1) {
    }
    SetEvent(input_ended);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 64;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    struct Frame {
        unsigned pauses;
        std::string bytes;
    };
    std::vector<Frame> frames;
    for (std::size_t at = 0; at + 5 <= all.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(all.data() + at);
        const std::uint32_t length = p[1] | p[2] << 8 | p[3] << 16 | static_cast<std::uint32_t>(p[4]) << 24;
        frames.push_back({p[0], all.substr(at + 5, length)});
        at += 5 + length;
    }
    if (frames.empty()) {
        return 65;
    }
    input_ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CreateThread(nullptr, 0, read_input, nullptr, 0, nullptr);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    for (std::size_t n = 0;; n = (n + 1) % frames.size()) {
        for (unsigned pause = 0; pause < frames[n].pauses; ++pause) {
            if (WaitForSingleObject(input_ended, 18) == WAIT_OBJECT_0) {
                return 0;
            }
        }
        const std::string& frame = frames[n].bytes;
        DWORD wrote = 0;
        if (!WriteFile(out, frame.data(), static_cast<DWORD>(frame.size()), &wrote, nullptr) || wrote != frame.size()) {
            return 1;
        }
    }
}
