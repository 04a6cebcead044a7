/*
 * Writes diagnostics to standard error and ends the program on fatal ones. error formats a
 * message, reports it and leaves through exit_program with the given code, while warning reports
 * the same way and returns. output_error, internal and xmalloc send their failures through error
 * with codes 2, 7 and 4, and usage prints the banner and option list and exits with code 1.
 */
#include "diag.h"

#include "exit.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Writes a report after the text already sent to standard output.
static void report(const char *frame, const char *fmt, va_list ap)
{
    // Flushing stdout first puts the report after any converted text already written, when both
    // reach the same terminal.
    std::fflush(stdout);
    // Each frame begins with a newline, so the message starts on a line of its own even if the
    // text so far ended mid-line.
    std::fputs(frame, stderr);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
}

void error(int rc, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    report("\n*** ", fmt, ap);
    va_end(ap);
    exit_program(rc);
}

void warning(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    report("\nWarning: ", fmt, ap);
    va_end(ap);
}

void output_error()
{
    // Keep the error text before anything else can change errno.
    char text[256];
    std::snprintf(text, sizeof text, "%s", std::strerror(errno));
    error(2, "Error while writing to output file: %s", text);
}

void internal(int n)
{
    error(7, "Internal error, case %d", n);
}

void *xmalloc(std::size_t n)
{
    // A request for zero bytes asks for one, because malloc may return null for zero; a null
    // result then always means failure.
    void *p = std::malloc(n ? n : 1);
    if (!p)
        error(4, "Out of memory");
    return p;
}

void xfree(void *p)
{
    std::free(p);
}

void banner()
{
    std::fputs("wordsift 1.0c \n", stderr);
    std::fputs("kpathsea version 3.3.1\n", stderr);
    std::fputs("converts dvi files into readable text files\n", stderr);
    std::fputs("\n", stderr);
}

void usage()
{
    static const char *const lines[] = {
        "\nUsage: wordsift [<options>] <dvi_file> [<output_file>]\n",
        "\nOptions:\n",
        "  -h, --help                        Give this help\n",
        "  -V, --version                     Display version number\n",
        "  -c NAME, --conversion-table=NAME  Use conversion table <NAME>, \n",
        "                                    default is <DEFAULT>\n",
        "  -d FILE, --parameter-file=FILE    Name of parameter file, default is plain.wst\n",
        "  -l, --letters-only                Letters only\n",
        "  -n, --page-number                 Insert page number at start of each line\n",
        "  -o NAME, --output-table=NAME      Use output table <NAME>, default is <DEFAULT>\n",
        "  -q, --quiet                       Don't display logo\n",
        "  -u, --omit-unprintable            Suppress output of names of unprintable characters\n",
        "  -v  --verbose                     Be verbose: display page numbers\n",
        "  -w FACTOR, --word-space=FACTOR    Set factor for word space, default is 1.0\n",
        "  -y FACTOR, --vert-space=FACTOR    Set factor for vertical space, default is 0.9\n",
        "\nExample: wordsift myfile.dvi\n",
    };
    banner();
    for (const char *line : lines)
        std::fputs(line, stderr);
    // Every path through usage ends the program with code 1, as its noreturn declaration requires.
    exit_program(1);
}
