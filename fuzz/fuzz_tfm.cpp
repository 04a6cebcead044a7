// The TFM decoder: the metrics of a font definition read from the input.
#include "fuzz_support.h"

#include "tfm.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The DVI units of TeX and a 10pt font at its design size.
    std::int32_t size10 = 10 * 65536;
    wordsift::tfm_request request{0, size10, size10, 25400000, 473628672, 1.0, 0.9};
    try {
        wordsift::tfm_metrics m = wordsift::decode_tfm(data, size, request, "fuzz.tfm");
        if (m.coding_scheme.size() > 39 || m.coding_scheme.find('\0') != std::string::npos)
            finding("coding scheme of %zu bytes, or with a NUL", m.coding_scheme.size());
    } catch (const wordsift::tfm_error &e) {
        if (e.rc != 6)
            finding("reading the TFM file ended with exit code %d", e.rc);
    }
    return 0;
}
