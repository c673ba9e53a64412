/* The wide-string calls GoogleTest makes, which DJGPP's C library lacks:
   forced into the test framework's DOS build, which compares wide strings
   only in tests of wide strings (this project has none). */
#ifndef MOXPEEK_TESTS_DOS_WIDE_STRINGS_H
#define MOXPEEK_TESTS_DOS_WIDE_STRINGS_H

#include <stddef.h>
#include <wchar.h>

static inline size_t wcslen(const wchar_t* s) {
    size_t n = 0;
    while (s[n] != 0) {
        ++n;
    }
    return n;
}

static inline int wcscmp(const wchar_t* a, const wchar_t* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a < *b ? -1 : *a > *b ? 1 : 0;
}

static inline wchar_t* wcsstr(const wchar_t* text, const wchar_t* part) {
    const size_t n = wcslen(part);
    for (; *text != 0 || n == 0; ++text) {
        size_t i = 0;
        while (i < n && text[i] == part[i]) {
            ++i;
        }
        if (i == n) {
            return (wchar_t*)text;
        }
    }
    return NULL;
}

static inline wint_t towlower(wint_t c) {
    return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c;
}

#endif
