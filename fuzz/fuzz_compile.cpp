// The compiler from parameter text to binary parameter file, in memory.
// Every file that compiles must satisfy every invariant of the format; a
// failed compile must end with a parameter-file or file error, reported as
// one framed line, and leave nothing written.
#include "fuzz_support.h"

#include "wst_check.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

// Whether report is one line: "siftcomp: " and a message, or a file name
// (the main file "-" or an include fixture, none with a colon), a line
// number and a message.
static bool framed(const std::string &report)
{
    if (report.empty() || report.find('\n') != report.size() - 1)
        return false;
    std::string prefix = "siftcomp: ";
    if (report.compare(0, prefix.size(), prefix) == 0)
        return report.size() > prefix.size() + 1;
    std::size_t colon = report.find(':');
    if (colon == 0 || colon == std::string::npos)
        return false;
    std::size_t k = colon + 1;
    while (k < report.size() && std::isdigit(static_cast<unsigned char>(report[k])))
        k++;
    return k > colon + 1 && report.compare(k, 2, ": ") == 0 && report.size() > k + 3;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    enter_include_fixtures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    if (may_include_elsewhere(text))
        return -1;
    std::string bytes, report;
    int rc = compile_text(text, bytes, &report);
    if (rc == 0) {
        std::string problems = wst_problems(bytes);
        if (!problems.empty())
            finding("the compiled file breaks the format:\n%s", problems.c_str());
    } else if (rc != 2 && rc != 3) {
        finding("compile ended with exit code %d", rc);
    } else if (!framed(report)) {
        finding("compile ended with exit code %d and this report: \"%s\"", rc, report.c_str());
    }
    return 0;
}
