#include "spacing.h"

#include "args.h"
#include "cascade.h"
#include "dvi.h"
#include "fonts.h"
#include "wst_format.h"

#include <cstring>

std::int32_t last_h, last_v;
font *last_font;
char page_number_str[1025];

void spacing_reset()
{
    last_h = last_v = 0;
    last_font = nullptr;
    page_number_str[0] = '\0';
}

// Comparisons are made in 64 bits, so that negating a threshold or taking
// the size of a vertical distance cannot overflow.
static bool word_gap(const font *f, std::int64_t dh)
{
    return dh >= f->word_space || dh <= -std::int64_t(f->back_space);
}

void dvi_set_char(std::int32_t n, int move)
{
    std::int32_t dh32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(position.h) - static_cast<std::uint32_t>(last_h));
    std::int32_t dv32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(position.v) - static_cast<std::uint32_t>(last_v));
    std::int64_t dv = dv32 < 0 ? -std::int64_t(dv32) : std::int64_t(dv32);

    // Mostly the previous glyph was in the same font, whose tests need to
    // be made once only.
    const font *other = last_font != cur_font ? last_font : nullptr;
    if ((cur_font && dv >= cur_font->vert_space) || (other && dv >= other->vert_space))
        convert_code(sym_newline);
    else if ((cur_font && word_gap(cur_font, dh32)) || (other && word_gap(other, dh32)))
        convert_code(sym_wordspace);

    if (n >= 0 && n <= 255 && cur_font) {
        const encoding *e = cur_font->encoding_ptr;
        if (e) {
            const unsigned *symbols = e->symbols[n];
            for (unsigned i = 0, count = e->lengths[n]; i < count; i++)
                convert_code(symbols[i]);
        }
        if (move)
            position.h = dvi_add(position.h, cur_font->width[n]);
    }
    last_h = position.h;
    last_v = position.v;
    last_font = cur_font;
}

void dvi_rule(int move)
{
    dvi_get4();   // the height is not used
    std::int32_t width = dvi_get4();
    if (move)
        position.h = dvi_add(position.h, width);
}

void dvi_right(std::int32_t b)
{
    position.h = dvi_add(position.h, b);
}

void dvi_down(std::int32_t a)
{
    position.v = dvi_add(position.v, a);
}

void dvi_start_page()
{
    std::int32_t count[10];
    for (std::int32_t &c : count)
        c = dvi_get4();
    dvi_get4();   // pointer to the previous page
    int j = 9;
    while (j > 0 && count[j] == 0)
        j--;
    char *p = page_number_str;
    for (int i = 0; i <= j; i++)
        p += std::sprintf(p, i ? ".%ld" : "%ld", long(count[i]));

    if (verbose) {
        int len = int(p - page_number_str);
        if (column != 0) {
            if (column + len + 3 > 79) {
                std::fputc('\n', stderr);
                column = 0;
            } else {
                std::fputc(' ', stderr);
                column++;
            }
        }
        std::fprintf(stderr, "[%s]", page_number_str);
        column += len + 2;
    }
}

void dvi_end_page()
{
    convert_code(sym_newpage);
}
