// Statement parser: builds the output, font, layout, letters and conversion
// tables of a parameter file in memory.
#pragma once

namespace siftcomp {

struct output {
    output *next;
    unsigned *table;      // count pairs: symbol, string number of its text
    long pos;             // file position, set by the writer
    unsigned name;
    unsigned count;
    unsigned alloc;       // pairs allocated
};

struct encoding {
    long pos;                 // file position once written, else 0
    unsigned *symbols[256];   // null while the code is undefined
    unsigned lengths[256];
};

struct font_or_layout {
    font_or_layout *next;
    struct encoding *encoding;
    unsigned name;
};

struct conv {
    conv *next;
    unsigned *in_table;
    unsigned *out_table;
    unsigned in_count;    // 1 to 256
    unsigned out_count;   // 0 to 256
};

struct conversion {
    conversion *next;
    conv *head;
    long pos;             // file position of the automaton, set by the writer
    unsigned name;
};

extern output *output_head;           // newest first
extern font_or_layout *font_head;     // newest first
extern font_or_layout *layout_head;   // newest first
extern conversion *conversion_head;   // in order of definition
extern conversion **conversion_add;
extern unsigned *letter_table;
extern unsigned letter_count;
extern unsigned letter_alloc;

// Empties every list and table, releasing what a previous run built.
void start_parse();
// Reads the parameter file fname (the main file or an included one).
void parse(const char *fname);

void parse_include();
void parse_output();
void add_output(output *p, unsigned from, unsigned to);
void parse_layout(int is_font);
void parse_letters();
void parse_conversion();
void add_conv(conversion *dst, const conv *src);
void parse_names(int empty, const char *type, unsigned **ptab, unsigned *pcount);
unsigned parse_codes(int empty);

} // namespace siftcomp
