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
// and no flush per line, so that the cascade's learnt steps can keep the
// text they write as bytes.
extern bool plain_output;

// While output_recording is set, every symbol written is also handed to
// output_record (the cascade's learnt table keeps what each step wrote).
extern bool output_recording;
void output_record(unsigned n);

// Writes the text of symbol n, or its bracketed name; nothing for no_symbol.
void output(unsigned n);
