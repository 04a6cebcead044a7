// A reader of the binary parameter file for tests: decodes every section
// and checks every invariant of the format.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct wst_entry {
    unsigned name = 0;
    std::uint32_t pos = 0;
};

struct wst_encoding {
    std::uint32_t pos = 0;
    unsigned chars = 0;
    std::vector<unsigned> offsets;   // chars + 1 entries
    std::vector<unsigned> symbols;
    // Symbols of code c (empty for codes from chars on).
    std::vector<unsigned> list(unsigned c) const;
};

struct wst_output {
    std::uint32_t pos = 0;
    std::vector<std::array<unsigned, 2>> entries;   // symbol, text, as stored
    std::vector<unsigned> hash_offset;              // 258 entries
};

struct wst_automaton {
    std::uint32_t pos = 0;
    std::uint32_t size = 0;   // bytes of the section
    unsigned state_count = 0, prod_count = 0, prod_size = 0, trans_count = 0;
    std::vector<unsigned> prod_offsets, trans_offsets, prod_symbols, def_output;
    std::vector<std::array<unsigned, 2>> per_state;   // input, target
    std::vector<std::array<unsigned, 3>> hashed;      // state, input, target
    std::vector<unsigned> hash_offset;
    std::vector<unsigned> production(unsigned p) const;
    // Transitions of state s as (input, target), in stored order.
    std::vector<std::array<unsigned, 2>> transitions(unsigned s) const;
};

struct wst_file {
    std::uint32_t pos_str = 0, pos_conv = 0, pos_font = 0, pos_layout = 0, pos_output = 0, pos_letter = 0;
    std::vector<std::string> strings;
    std::vector<wst_entry> fonts, layouts, output_dir, conversion_dir;
    std::vector<wst_encoding> font_encodings, layout_encodings;   // per directory entry
    std::vector<wst_output> outputs;                              // per output_dir entry
    std::vector<unsigned> letters;
    std::vector<wst_automaton> automata;                          // per conversion_dir entry
    std::vector<std::string> problems;                            // empty: valid

    // String number of text, or 0xFFFF.
    unsigned number(const std::string &text) const;
    // Index of the first directory entry named text, or -1.
    int find(const std::vector<wst_entry> &dir, const std::string &text) const;
};

// Decodes bytes and checks every invariant of the format: start tables from
// 0, never decreasing, ending at their totals; chars <= 256; names, symbols
// and texts below str_count; targets and htrans states below state_count;
// def_output below prod_count or 0xFFFF; one transition per (state, input);
// hashed lists bucketed by the format's rules, the transitions in the order
// of the per-state list; the twelve reserved strings first; every position
// and section inside the file. With strict (the default) it also checks the
// compiler's layout: sections contiguous in file order with zero padding,
// each encoding record where its first user comes, automata shaped as
// prefix trees.
wst_file wst_read(const std::string &bytes, bool strict = true);

// The problems of wst_read joined by newlines; "" for a valid file.
std::string wst_problems(const std::string &bytes, bool strict = true);
