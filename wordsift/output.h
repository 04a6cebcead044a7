// Writing the symbols that leave the cascade as text.
#pragma once

#include "args.h"
#include "diag.h"
#include "loader.h"
#include "wst_format.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

extern int start_of_line;

void output_reset();
void output_char(int c);
void print_page_number();
// Writes text through output_char (page-number prefixes, terminal flushing).
void output_text(const unsigned char *text, unsigned len);
// Writes the bracketed name of a symbol without text, unless -u is given.
void output_symbol_name(unsigned n);

// Set by output_reset from -n and the terminal test: no page-number prefix
// and no flush per line, so that the cascade's learnt steps can keep the
// text they write as bytes.
extern bool plain_output;

// While output_recording is set, every symbol written is also handed to
// output_record (the cascade's learnt table keeps what each step wrote).
extern bool output_recording;
void output_record(unsigned n);

// Writes the text of symbol n, or its bracketed name; nothing for no_symbol.
void output(unsigned n);

// Writes len (at most width) bytes of text that stand in a buffer of width
// bytes, with plain output. glibc's putc_unlocked stores into the stream's
// buffer the same way; with room for width bytes all are copied and len of
// them kept, with no test per byte.
template <unsigned width>
__attribute__((always_inline)) inline void output_bytes(const unsigned char *text, unsigned len)
{
    std::FILE *f = output_file;
    if (__builtin_expect(f->_IO_write_end - f->_IO_write_ptr >= std::ptrdiff_t(width), 1)) {
        std::memcpy(f->_IO_write_ptr, text, width);
        f->_IO_write_ptr += len;
        return;
    }
    for (unsigned i = 0; i < len; i++)
        if (putc_unlocked(text[i], f) == EOF)
            output_error();
}
