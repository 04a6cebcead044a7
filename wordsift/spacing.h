// Rebuilding word spaces, line breaks and pages from glyph positions.
#pragma once

#include <cstdint>

struct font;

extern std::int32_t last_h, last_v;
extern font *last_font;
extern char page_number_str[1025];

void spacing_reset();
void dvi_set_char(std::int32_t n, int move);
void dvi_rule(int move);
void dvi_right(std::int32_t b);
void dvi_down(std::int32_t a);
void dvi_start_page();
void dvi_end_page();
