// Rebuilding word spaces, line breaks and pages from glyph positions.
#pragma once

#include "memo.h"
#include "dvi.h"
#include "fonts.h"
#include "wst_format.h"

#include <cstdint>

extern std::int32_t last_h, last_v;
extern font *last_font;
extern char page_number_str[1025];

void spacing_reset();
// Comparisons are made in 64 bits, so that negating a threshold or taking
// the size of a vertical distance cannot overflow.
inline bool word_gap(const font *f, std::int64_t dh)
{
    return dh >= f->word_space || dh <= -std::int64_t(f->back_space);
}

// The spacing symbol before a glyph in font f (null when no font is
// selected), from the distance to where the previous glyph ended.
__attribute__((always_inline)) inline void spacing_before_glyph(const font *f)
{
    std::int32_t dh32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(position.h) - static_cast<std::uint32_t>(last_h));
    std::int32_t dv32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(position.v) - static_cast<std::uint32_t>(last_v));
    std::int64_t dv = dv32 < 0 ? -std::int64_t(dv32) : std::int64_t(dv32);

    // Mostly the previous glyph was in the same font, whose tests need to
    // be made once only.
    unsigned spacing = no_symbol;
    if (f && f == last_font) {
        if (dv >= f->vert_space)
            spacing = sym_newline;
        else if (word_gap(f, dh32))
            spacing = sym_wordspace;
    } else {
        const font *other = last_font;
        if ((f && dv >= f->vert_space) || (other && dv >= other->vert_space))
            spacing = sym_newline;
        else if ((f && word_gap(f, dh32)) || (other && word_gap(other, dh32)))
            spacing = sym_wordspace;
    }
    if (spacing != no_symbol)
        convert_code(spacing);
}

// The symbols of glyph n of font f, and its advance when move is set.
__attribute__((always_inline)) inline void glyph_symbols_and_move(const font *f, std::int32_t n, int move)
{
    const glyph_symbols g = f->glyphs[n];
    if (g.count == 1) {
        convert_code(g.symbols[0]);
    } else {
        for (unsigned i = 0; i < g.count; i++)
            convert_code(g.symbols[i]);
    }
    if (move)
        position.h = dvi_add(position.h, f->width[n]);
}

// A glyph: the spacing symbol before it, its symbols, its advance. Inline:
// the DVI reader calls it for nearly every command.
__attribute__((always_inline)) inline void dvi_set_char(std::int32_t n, int move)
{
    font *f = cur_font;
    spacing_before_glyph(f);
    if (n >= 0 && n <= 255 && f)
        glyph_symbols_and_move(f, n, move);
    last_h = position.h;
    last_v = position.v;
    last_font = f;
}

void dvi_rule(int move);
void dvi_right(std::int32_t b);
void dvi_down(std::int32_t a);
void dvi_start_page();
void dvi_end_page();
