// Diagnostics and allocation of the converter. Every fatal path ends through
// exit_program (common/exit.h).
#pragma once

#include <cstddef>

[[noreturn]] void error(int rc, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void warning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void output_error();
[[noreturn]] void internal(int n);
void *xmalloc(std::size_t n);
void xfree(void *p);
void banner();
[[noreturn]] void usage();

// Typed allocation of an array of n records through xmalloc.
template <class T>
T *xalloc(std::size_t n)
{
    return static_cast<T *>(xmalloc(n * sizeof(T)));
}
