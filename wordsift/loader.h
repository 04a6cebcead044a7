// Loading the binary parameter file, and looking texts up in its strings.
#pragma once

#include <cstddef>

// Symbols of each character code 0..255 (null and 0 for an empty list).
struct encoding {
    const unsigned *symbols[256];
    unsigned lengths[256];
    unsigned *block;   // the array all lists point into
};

struct font_or_layout {
    encoding *encoding_ptr;
    unsigned name;
};

struct prod {
    const unsigned *table;
    unsigned count;
};

struct transition {
    unsigned state;
    unsigned input;
    unsigned output;
};

// String pool.
extern unsigned str_count;
extern const unsigned char **str_pool;
extern unsigned *str_length;

// Selected output table: pairs (symbol, text) grouped by bucket.
extern unsigned output_count;
extern unsigned *output_table;
extern unsigned output_hash[258];

// Selected conversion automaton.
extern prod *prod_table;
extern transition *trans_table;
extern unsigned *def_table;
extern unsigned dfa_hash[258];

// One flag per string number.
extern unsigned char *letters_table;

extern font_or_layout *font_table;
extern unsigned font_count;
extern font_or_layout *layout_table;
extern unsigned layout_count;

// Finds, checks and loads the parameter file named by dat_fname, selecting
// the tables output_name and conversion_name. Replaces every table of an
// earlier load.
void load_data_file();

unsigned find_stringn(const char *str, std::size_t len);
unsigned find_string(const char *str);
unsigned find_icase_stringn(const char *str, std::size_t len);
unsigned find_icase_string(const char *str);
