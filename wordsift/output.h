// Writing the symbols that leave the cascade as text.
#pragma once

#include "args.h"
#include "diag.h"
#include "loader.h"
#include "wst_format.h"

#include <cstdio>

extern int start_of_line;

void output_reset();
void output_char(int c);
void print_page_number();
// Writes text through output_char (page-number prefixes, terminal flushing).
void output_text(const unsigned char *text, unsigned len);
// Writes the bracketed name of a symbol without text, unless -u is given.
void output_symbol_name(unsigned n);

// Writes the text of symbol n, or its bracketed name; nothing for no_symbol.
// Inline, with a short path for the usual one-character text: every symbol
// of the document ends here.
inline void output(unsigned n)
{
    if (n == no_symbol)
        return;
    int c = n < str_count ? symbol_byte[n] : -1;
    if (c >= 0 && !page_numbers && !console) {
        if (__builtin_expect(putc_unlocked(c, output_file) == EOF, 0))
            output_error();
        start_of_line = c == '\n';
        return;
    }
    unsigned t = n < str_count ? symbol_text[n] : no_symbol;
    if (t == no_symbol)
        output_symbol_name(n);
    else
        output_text(str_pool[t], str_length[t]);
}
