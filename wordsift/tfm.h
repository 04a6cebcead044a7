// Decoding a TFM file: the widths and spacing thresholds of a font at the
// size a DVI file uses it, and the font's coding scheme.
#pragma once

#include "fatal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wordsift {

// What a font definition asks of its TFM file.
struct tfm_request {
    std::int32_t checksum;      // from the DVI file
    std::int32_t scaled_size;   // s, DVI units
    std::int32_t design_size;   // d, DVI units
    std::int32_t dvi_num, dvi_den;
    double word_space_adjust = 1.0;
    double vert_space_adjust = 0.9;
};

struct tfm_metrics {
    std::int32_t width[256];    // DVI units; 0 outside bc..ec
    std::int32_t word_space;    // DVI units: space - shrink, times the word-space factor
    std::int32_t back_space;    // TFM units: 0.9 quad
    std::int32_t vert_space;    // DVI units: the scaled size times the vertical factor
    // The coding scheme up to its first NUL byte; empty when the header has
    // no room for one (fewer than 12 words).
    std::string coding_scheme;
    // Warnings about the file, in the order they arose.
    std::vector<std::string> warnings;
};

// A TFM file that cannot be used: exit code 6, with the warnings that came
// before the failure, which are reported first.
struct tfm_error : sift::fatal_error {
    std::vector<std::string> warnings;
    tfm_error(const std::string &message, std::vector<std::string> earlier);
};

// The DVI units of the file to TFM's: the factor the TFM widths are scaled
// by, for a scaled size of 65536 DVI units.
double tfm_conversion(std::int32_t dvi_num, std::int32_t dvi_den);

// Decodes the bytes of a TFM file; path names the file in messages. Throws
// tfm_error.
tfm_metrics decode_tfm(const unsigned char *bytes, std::size_t size, const tfm_request &request,
                       const std::string &path);

// What the adaptive spacing needs of a font besides its widths, in DVI
// units at the size requested: heights, depths and italic corrections of
// its characters, its interword space and quad, and the largest positive
// kern of its lig/kern program (the largest gap that can occur inside a
// word). Read without checks of its own: a part the file lacks is left at 0.
struct tfm_shapes {
    std::int32_t height[256] = {};
    std::int32_t depth[256] = {};
    std::int32_t italic[256] = {};
    std::int32_t space = 0;
    std::int32_t quad = 0;
    std::int32_t axis_height = 0;   // parameter 22 of a math symbol font, else 0
    std::int32_t max_kern = 0;
};

// The shapes of a TFM file that decode_tfm has accepted for the same request.
tfm_shapes decode_tfm_shapes(const unsigned char *bytes, std::size_t size, const tfm_request &request);

// Truncation toward zero of a file-controlled value, saturated to the
// 32-bit range (a NaN gives 0), so that no value can leave the range.
std::int32_t trunc_to_int32(double value);

} // namespace wordsift
