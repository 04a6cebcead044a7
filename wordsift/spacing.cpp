#include "spacing.h"

#include "args.h"
#include "cascade.h"
#include "memo.h"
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
