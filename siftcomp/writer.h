// Binary writer: writes the whole binary parameter file, front to back,
// filling in placeholders by seeking back.
#pragma once

#include "parser.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace siftcomp {

struct file_positions {
    std::uint32_t pos_str;
    std::uint32_t pos_conv;
    std::uint32_t pos_font;
    std::uint32_t pos_layout;
    std::uint32_t pos_output;
    std::uint32_t pos_letter;
};
extern file_positions mem_header;

// When set, the file is written into this buffer instead of out_file (the
// same writer, for in-process compilation).
extern std::string *out_mem;

void compute();
void write_header();
void write_strings();
long write_layouts(const font_or_layout *head);
void write_encoding(encoding *p);
void write_outputs();
void write_output(output *p);
void write_letters();
long write_dfa();

void write_bytes(const void *src, std::size_t n);
void write_u16(unsigned n);
void write_u32(std::uint32_t n);
void write_pad();

// A count beyond what the format's 16-bit fields hold: empties the output
// (so no file that breaks the format is left behind) and ends the run with
// "Too many <what> (at most 65535 fit in a binary parameter file)", exit 3.
[[noreturn]] void too_big(const std::string &what);

} // namespace siftcomp
