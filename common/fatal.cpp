/*
 * Builds and reports fatal errors. plain_error and format make the text. run_program catches a
 * fatal_error or bad_alloc from a program's body and lets before_report hand over held output. It
 * then writes the stored report to standard error and returns the exit code.
 */
#include "fatal.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

namespace sift {

// The report is the message and a newline, with no program name or other framing.
fatal_error plain_error(int rc, const std::string &message)
{
    return fatal_error(rc, message, message + "\n");
}

std::string format(const char *fmt, ...)
{
    std::va_list ap;
    va_start(ap, fmt);
    std::va_list again;
    va_copy(again, ap);
    // This call only measures and uses up ap, hence the copy for the second pass; a zero or
    // negative count leaves the string empty.
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string text;
    if (n > 0) {
        std::vector<char> buf(std::size_t(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, again);
        text.assign(buf.data(), std::size_t(n));
    }
    va_end(again);
    return text;
}

void write_report(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

int run_program(const std::function<int()> &body, const fatal_error &out_of_memory,
                const std::function<void()> &before_report)
{
    int rc;
    std::string report;
    try {
        // Exceptions other than fatal_error and bad_alloc pass through uncaught.
        return body();
    } catch (const fatal_error &e) {
        rc = e.rc;
        report = e.report;
    } catch (const std::bad_alloc &) {
        rc = out_of_memory.rc;
        report = out_of_memory.report;
    }
    if (before_report) {
        try {
            before_report();
        } catch (...) {
            // The text that cannot be handed over is lost with the run; the
            // failure that ended it is what gets reported.
        }
    }
    write_report(report);
    return rc;
}

} // namespace sift
