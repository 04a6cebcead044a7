// Writing the symbols that leave the cascade as text.
#pragma once

extern int start_of_line;

void output_reset();
void output(unsigned n);
void output_char(int c);
void print_page_number();
