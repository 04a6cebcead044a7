// The binary parameter file loader: a damaged file is refused with a message
// or loaded into tables that are safe to use, which converting a fixed small
// DVI file with them then shows.
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    converter_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string table = scratch_file("load.wst", std::string(reinterpret_cast<const char *>(data), size));
    int rc = run_converter(table, fixture_path("small.dvi"), converter_flags());
    // 1: a table not defined; 2: a damaged file; 3 and 4: a loop or an
    // overflow of the conversion table, which a valid file may have too.
    if (rc < 0 || rc > 4)
        finding("converting with the loaded file ended with exit code %d", rc);
    return 0;
}
