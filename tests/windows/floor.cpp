// The floor a waiting Windows door is measured against under wine: nothing
// but 18 ms pauses, one byte written after each, until it is killed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

int main() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    for (;;) {
        Sleep(18);
        DWORD wrote = 0;
        if (!WriteFile(out, ".", 1, &wrote, nullptr) || wrote != 1) {
            return 1;
        }
    }
}
