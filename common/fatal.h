// Failures that end a run. Both programs' libraries throw fatal_error; only
// main() turns it into a report on standard error and an exit code.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace sift {

struct fatal_error : std::exception {
    int rc;               // the exit code of the program
    std::string message;  // the message alone, for callers that show it their own way
    std::string report;   // what the program writes on standard error, framing and newlines included

    fatal_error(int code, std::string text, std::string full_report)
        : rc(code), message(std::move(text)), report(std::move(full_report))
    {
    }
    const char *what() const noexcept override { return message.c_str(); }
};

// A fatal error reported as the message and a newline.
fatal_error plain_error(int rc, const std::string &message);

// printf-style formatting into a string.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes text to standard error as it is.
void write_report(const std::string &text);

// Runs the body of a program and returns its exit code. A fatal_error is
// reported on standard error, after before_report has run (a program that
// still holds text for its output hands it over there), and its exit code
// returned; running out of memory is reported as out_of_memory.
int run_program(const std::function<int()> &body, const fatal_error &out_of_memory,
                const std::function<void()> &before_report = nullptr);

} // namespace sift
