// The round trip: every parameter text that compiles gives a file that the
// converter loads and converts a fixed small DVI file with, using the
// file's first output table and first conversion table, with and without
// the cascade's learnt steps, which must agree.
#include "fuzz_support.h"

#include "wst_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    converter_environment();
    enter_include_fixtures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    if (may_include_elsewhere(text))
        return -1;
    std::string bytes;
    if (compile_text(text, bytes) != 0)
        return 0;
    wst_file file = wst_read(bytes);
    if (!file.problems.empty())
        finding("the compiled file breaks the format");
    bool complete = !file.output_dir.empty() && !file.conversion_dir.empty();
    converter_flags flags;
    if (complete) {
        flags.output_name = file.strings[file.output_dir[0].name];
        flags.conversion_name = file.strings[file.conversion_dir[0].name];
    }
    int rc = run_converter_both_ways(scratch_file("roundtrip.wst", bytes), fixture_path("small.dvi"), flags);
    // Without both tables the run must end as "not defined" (1); with them it
    // converts (0) unless the table loops or overflows on the text (3, 4).
    bool expected = complete ? rc == 0 || rc == 3 || rc == 4 : rc == 1;
    if (!expected)
        finding("a compiled file ended the conversion with exit code %d", rc);
    return 0;
}
