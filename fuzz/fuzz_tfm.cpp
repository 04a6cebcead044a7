// The TFM reader: the metrics of a font definition read from the input.
#include "fuzz_support.h"

#include "dvi.h"
#include "exit.h"
#include "fonts.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The DVI units of TeX and a 10pt font at its design size.
    dvi_num = 25400000;
    dvi_den = 473628672;
    tfm_conv = (25400000.0 / dvi_num) * (dvi_den / 473628672.0) * 0.0625;
    std::int32_t size10 = 10 * 65536;

    std::string bytes(reinterpret_cast<const char *>(data), size);
    if (bytes.empty())
        bytes.push_back('\0');   // fmemopen wants a buffer
    tfm_file = fmemopen(&bytes[0], size, "rb");
    if (!tfm_file)
        finding("fmemopen failed");
    font f;
    std::memset(&f, 0, sizeof f);
    char coding_scheme[40];
    try {
        read_tfm(&f, 0, size10, size10, "fuzz.tfm", coding_scheme);
        if (std::strlen(coding_scheme) > 39)
            finding("coding scheme not terminated");
    } catch (const program_exit &e) {
        if (e.rc != 6)
            finding("reading the TFM file ended with exit code %d", e.rc);
    }
    std::fclose(tfm_file);
    tfm_file = nullptr;
    return 0;
}
