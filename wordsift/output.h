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

// Set by output_reset from -n and the terminal test: no page-number prefix
// and no flush per line, so that a one-byte text can go straight out.
extern bool plain_output;

// While output_recording is set, every symbol written is also handed to
// output_record (the cascade's learnt table keeps what each step wrote).
extern bool output_recording;
void output_record(unsigned n);

// Writes the text of symbol n, or its bracketed name; nothing for no_symbol.
// Inline, with a short path for the usual one-character text: every symbol
// of the document ends here. start_of_line is read only for page numbers,
// so the short path leaves it alone.
inline void output(unsigned n)
{
    if (__builtin_expect(output_recording, 0))
        output_record(n);
    if (n < str_count) {
        int c = symbol_byte[n];
        if (c >= 0 && plain_output) {
            if (__builtin_expect(putc_unlocked(c, output_file) == EOF, 0))
                output_error();
            return;
        }
    } else if (n == no_symbol) {
        return;
    }
    unsigned t = n < str_count ? symbol_text[n] : no_symbol;
    if (t == no_symbol)
        output_symbol_name(n);
    else
        output_text(str_pool[t], str_length[t]);
}
