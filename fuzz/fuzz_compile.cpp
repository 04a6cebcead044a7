// The compiler from parameter text to binary parameter file, in memory.
// Every file that compiles must satisfy every invariant of the format; a
// failed compile must end with a parameter-file or file error and leave
// nothing written.
#include "fuzz_support.h"

#include "wst_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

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
    std::string bytes;
    int rc = compile_text(text, bytes);
    if (rc == 0) {
        std::string problems = wst_problems(bytes);
        if (!problems.empty())
            finding("the compiled file breaks the format:\n%s", problems.c_str());
    } else if (rc != 2 && rc != 3) {
        finding("compile ended with exit code %d", rc);
    }
    return 0;
}
