// Font definitions, TFM metrics and font selection.
#pragma once

#include "loader.h"

#include <cstdint>

// The symbols of one character code of a font (null and 0 for none).
struct glyph_symbols {
    const unsigned *symbols;
    unsigned count;
};

struct font {
    font *next;
    encoding *encoding_ptr;   // none (null) when no table entry matches
    std::int32_t number;
    std::int32_t width[256];  // DVI units
    std::int32_t word_space;  // DVI units
    std::int32_t back_space;  // TFM units
    std::int32_t vert_space;  // DVI units
    // Numbers the definitions of a run, for the table of glyph runs.
    std::uint32_t id;
    // Whether a glyph set where the previous one ended, in this font, gets
    // no spacing symbol before it: all three thresholds are positive.
    bool joins_quietly;
    // The symbols of each code from encoding_ptr, at hand for every glyph
    // without the test for a missing encoding.
    glyph_symbols glyphs[256];
};

extern font *fonts;
extern font *cur_font;

// Forgets every font of an earlier run.
void fonts_reset();
void dvi_fnt_def(unsigned cmd);
void dvi_fnt_num(std::int32_t n);
encoding *find_font_encoding(unsigned idx);
encoding *find_layout_encoding(unsigned idx);

// Truncation toward zero of a file-controlled value, saturated to the
// 32-bit range (a NaN gives 0), so that no value can leave the range.
std::int32_t trunc_to_int32(double value);

// The metrics part of a font definition: reads the open tfm_file and fills
// the widths and thresholds of f for scaled size s and design size d, with
// the DVI checksum c. path names the file in messages. The coding scheme is
// stored in coding_scheme (40 bytes).
void read_tfm(font *f, std::int32_t c, std::int32_t s, std::int32_t d, const char *path, char *coding_scheme);
