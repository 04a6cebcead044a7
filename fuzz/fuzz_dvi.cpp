// The DVI reader through the whole converter (fonts, spacing, cascade,
// output), with a fixed table and the fixture fonts; each input is
// converted with and without the cascade's learnt steps, which must agree.
// The input's size picks the letters-only and page-number modes, so that
// both are fuzzed without spending input bytes on them. The table is
// fuzz/fixtures/table.par, or the binary parameter file named by the
// environment variable SIFT_FUZZ_TABLE (for instance the shipped one).
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

static std::string table;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    converter_environment();
    if (const char *given = std::getenv("SIFT_FUZZ_TABLE")) {
        table = given;
        return 0;
    }
    std::string bytes;
    if (compile_text(read_fixture("table.par"), bytes) != 0)
        finding("the fixed table does not compile");
    table = scratch_file("table.wst", bytes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string dvi = scratch_file("in.dvi", std::string(reinterpret_cast<const char *>(data), size));
    converter_flags flags;
    flags.letters_only = size & 1;
    flags.page_numbers = size & 2;
    int rc = run_converter_both_ways(table, dvi, flags);
    // 2: a TFM file not found; 3 and 4: the table loops or overflows on this
    // text; 5: an invalid DVI file; 6: an invalid TFM file.
    if (rc != 0 && (rc < 2 || rc > 6))
        finding("the conversion ended with exit code %d", rc);
    return 0;
}
