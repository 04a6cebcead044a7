// Fatal diagnostics, allocation wrappers, banner and usage text of the
// compiler. Every error is fatal and ends the run through exit_program.
#pragma once

#include <cstddef>

#define SIFT_PRINTF(f, a) __attribute__((format(printf, f, a)))

// "siftcomp: " and the message on standard error, then exit code rc.
[[noreturn]] void error(int rc, const char *fmt, ...) SIFT_PRINTF(2, 3);
// "file:line: " of the input being read and the message; exit code 3.
[[noreturn]] void syntax(const char *fmt, ...) SIFT_PRINTF(1, 2);
// syntax("%s expected", what).
[[noreturn]] void expected(const char *what);
// A consistency test failed: "Internal error, case n", exit code 7.
[[noreturn]] void internal(int n);
// "Out of memory", exit code 4.
[[noreturn]] void out_of_mem();

// Allocation that never returns null; a request for 0 bytes gives a block.
void *xmalloc(std::size_t n);
void *xrealloc(void *p, std::size_t n);
void xfree(void *p);

// New capacity of an array grown in steps of at least step entries: large
// arrays grow by half their size so that growing stays linear overall.
unsigned grow_alloc(unsigned alloc, unsigned step);

void banner();
[[noreturn]] void usage();

// Reference mode for tests: the table-name, output-pair, rule, state,
// production and transition look-ups scan their lists instead of using
// their indexes. Both modes give the same numbers and orders.
extern bool linear_lookups;
