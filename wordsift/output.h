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
// Inline: every symbol of the document ends here.
inline void output(unsigned n)
{
    if (n == no_symbol)
        return;
    unsigned b = output_bucket(n);
    for (unsigned i = output_hash[b], end = output_hash[b + 1]; i < end; i++) {
        if (output_table[2 * i] != n)
            continue;
        unsigned t = output_table[2 * i + 1];
        const unsigned char *text = str_pool[t];
        unsigned len = str_length[t];
        if (__builtin_expect(page_numbers || console, 0)) {
            output_text(text, len);
            return;
        }
        // Without prefixes and per-line flushing only the bytes and the line
        // state matter.
        std::FILE *f = output_file;
        for (unsigned k = 0; k < len; k++)
            if (__builtin_expect(putc_unlocked(text[k], f) == EOF, 0))
                output_error();
        if (len)
            start_of_line = text[len - 1] == '\n';
        return;
    }
    output_symbol_name(n);
}
