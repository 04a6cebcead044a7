// Fatal diagnostics, allocation wrappers, banner and usage text of the
// compiler. Every error is fatal: it throws sift::fatal_error, which main()
// reports before it ends the run with the error's exit code.
#pragma once

#include "fatal.h"

#include <cstddef>

namespace siftcomp {

// "siftcomp: " and the message, exit code rc.
[[noreturn]] void error(int rc, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// "file:line: " of the input being read and the message; exit code 3.
[[noreturn]] void syntax(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// syntax("%s expected", what).
[[noreturn]] void expected(const char *what);
// A consistency test failed: "Internal error, case n", exit code 7.
[[noreturn]] void internal(int n);
// "Out of memory", exit code 4.
[[noreturn]] void out_of_mem();
// The error out_of_mem throws; main() reports a std::bad_alloc with it too.
sift::fatal_error out_of_memory_error();

// Allocation that never returns null; a request for 0 bytes gives a block.
void *xmalloc(std::size_t n);
void *xrealloc(void *p, std::size_t n);
void xfree(void *p);

// New capacity of an array grown in steps of at least step entries: large
// arrays grow by half their size so that growing stays linear overall.
unsigned grow_alloc(unsigned alloc, unsigned step);

// Writes the three banner lines to standard error.
void banner();
// The banner and the usage text, exit code 1.
[[noreturn]] void usage();
// The error usage throws.
sift::fatal_error usage_error();

} // namespace siftcomp
