/*
 * Formats fatal diagnostics into sift::fatal_error exceptions, each carrying the bare message and
 * a full report line. It also wraps malloc and realloc so that a failed allocation becomes the
 * out-of-memory error instead of a null pointer.
 */
#include "diag.h"

#include "reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace siftcomp {

static const char banner_text[] =
    "siftcomp 1.0b \n"
    "compiles a wordsift parameter file into binary format for wordsift\n"
    "\n";

static const char usage_text[] =
    "\nUsage: siftcomp [-q] <input_file> [<output_file>]\n"
    "\nOptions:\n"
    "  -h, --help                        Give this help\n"
    "  -V, --version                     Display version number\n"
    "  -q, --quiet                       Don't display logo\n";

// vprintf-style formatting into a string.
static std::string vformat(const char *fmt, std::va_list ap)
{
    std::va_list again;
    // The size pass consumes its own copy, so ap is still whole for the second vsnprintf that
    // fills the buffer.
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, again);
    va_end(again);
    // A zero length or a formatting failure gives an empty message.
    if (n <= 0)
        return std::string();
    std::vector<char> buf(std::size_t(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap);
    return std::string(buf.data(), std::size_t(n));
}

void error(int rc, const char *fmt, ...)
{
    std::va_list ap;
    va_start(ap, fmt);
    std::string message = vformat(fmt, ap);
    va_end(ap);
    std::string report = "siftcomp: " + message + "\n";
    throw sift::fatal_error(rc, std::move(message), std::move(report));
}

void syntax(const char *fmt, ...)
{
    std::va_list ap;
    va_start(ap, fmt);
    std::string message = vformat(fmt, ap);
    va_end(ap);
    // The location is that of the file being read when the error is raised: cur_input's name and
    // current line.
    std::string report = sift::format("%s:%ld: ", cur_input.fname, cur_input.line_no) + message + "\n";
    throw sift::fatal_error(3, std::move(message), std::move(report));
}

void expected(const char *what)
{
    syntax("%s expected", what);
}

void internal(int n)
{
    error(7, "Internal error, case %d", n);
}

sift::fatal_error out_of_memory_error()
{
    return sift::fatal_error(4, "Out of memory", "siftcomp: Out of memory\n");
}

void out_of_mem()
{
    throw out_of_memory_error();
}

void *xmalloc(std::size_t n)
{
    // A request for 0 bytes asks for 1, so a null result can only mean the allocation failed.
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
    // Example with step 16: 0 becomes 16, 16 becomes 32, 32 becomes 48 (half is not above the
    // step), and 48 becomes 72.
    return alloc + (alloc / 2 > step ? alloc / 2 : step);
}

void banner()
{
    std::fputs(banner_text, stderr);
}

sift::fatal_error usage_error()
{
    // The message is the usage text alone; the report puts the banner before it.
    return sift::fatal_error(1, usage_text, std::string(banner_text) + usage_text);
}

void usage()
{
    throw usage_error();
}

} // namespace siftcomp
