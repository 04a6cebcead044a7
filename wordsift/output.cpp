#include "output.h"

#include "args.h"
#include "diag.h"
#include "loader.h"
#include "spacing.h"
#include "wst_format.h"

#include <cstdio>

int start_of_line = 1;
bool plain_output;

void output_reset()
{
    start_of_line = 1;
    plain_output = !page_numbers && !console;
}

void print_page_number()
{
    if (std::fprintf(output_file, "%s:", page_number_str) < 0)
        output_error();
}

void output_char(int c)
{
    if (start_of_line && page_numbers)
        print_page_number();
    if (putc_unlocked(c, output_file) == EOF)
        output_error();
    start_of_line = (c == '\n');
    if (c == '\n' && console && std::fflush(output_file) != 0)
        output_error();
}

void output_text(const unsigned char *text, unsigned len)
{
    for (unsigned k = 0; k < len; k++)
        output_char(text[k]);
}

void output_symbol_name(unsigned n)
{
    if (omit_unprintable)
        return;
    if (start_of_line && page_numbers)
        print_page_number();
    if (std::fprintf(output_file, "<%.*s>", int(str_length[n]), reinterpret_cast<const char *>(str_pool[n])) < 0)
        output_error();
    start_of_line = 0;
}

void output(unsigned n)
{
    if (n == no_symbol)
        return;
    if (output_recording)
        output_record(n);
    unsigned t = n < str_count ? symbol_text[n] : no_symbol;
    if (t == no_symbol)
        output_symbol_name(n);
    else
        output_text(str_pool[t], str_length[t]);
}
