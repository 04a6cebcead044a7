#include "diag.h"

#include "exit.h"
#include "reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

bool linear_lookups = false;

void error(int rc, const char *fmt, ...)
{
    std::va_list ap;
    va_start(ap, fmt);
    std::fputs("siftcomp: ", stderr);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
    va_end(ap);
    exit_program(rc);
}

void syntax(const char *fmt, ...)
{
    std::va_list ap;
    va_start(ap, fmt);
    std::fprintf(stderr, "%s:%ld: ", cur_input.fname, cur_input.line_no);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
    va_end(ap);
    exit_program(3);
}

void expected(const char *what)
{
    syntax("%s expected", what);
}

void internal(int n)
{
    error(7, "Internal error, case %d", n);
}

void out_of_mem()
{
    error(4, "Out of memory");
}

void *xmalloc(std::size_t n)
{
    void *p = std::malloc(n ? n : 1);
    if (!p)
        out_of_mem();
    return p;
}

void *xrealloc(void *p, std::size_t n)
{
    void *q = std::realloc(p, n ? n : 1);
    if (!q)
        out_of_mem();
    return q;
}

void xfree(void *p)
{
    std::free(p);
}

unsigned grow_alloc(unsigned alloc, unsigned step)
{
    return alloc + (alloc / 2 > step ? alloc / 2 : step);
}

void banner()
{
    std::fputs("siftcomp 1.0b \n", stderr);
    std::fputs("compiles a wordsift parameter file into binary format for wordsift\n", stderr);
    std::fputs("\n", stderr);
}

void usage()
{
    banner();
    std::fputs("\nUsage: siftcomp [-q] <input_file> [<output_file>]\n", stderr);
    std::fputs("\nOptions:\n", stderr);
    std::fputs("  -h, --help                        Give this help\n", stderr);
    std::fputs("  -V, --version                     Display version number\n", stderr);
    std::fputs("  -q, --quiet                       Don't display logo\n", stderr);
    exit_program(1);
}
