// The loaded parameter file: strings, the selected output and conversion
// tables, the letters and the font and layout encodings. Loaded once and
// never changed afterwards, so that any number of conversions (and threads)
// can share one.
#pragma once

#include "wst_format.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wordsift {

using namespace sift;

// Symbols of each character code 0..255 (null and 0 for an empty list).
struct encoding {
    const unsigned *symbols[256];
    unsigned lengths[256];
    std::vector<unsigned> block;   // the array all lists point into
};

// A glyph symbol that stands for a mark when set under the glyph before it
// (or on its baseline too, when level is set), or over the glyph after it
// (above), and the mark's symbol.
struct mark_symbol {
    unsigned glyph, mark;
    bool above, level;
};

struct named_encoding {
    const encoding *encoding_ptr;
    unsigned name;
};

struct production {
    const unsigned *table;
    unsigned count;
};

// A transition in the hash table of transitions, keyed by
// (state << 16 | input), so that a lookup costs one or two probes. Only the
// entry that the file's bucket scan finds first is kept for a key.
struct transition_slot {
    std::uint32_t key;      // empty_transition_key in a free slot
    std::uint32_t output;
};
constexpr std::uint32_t empty_transition_key = 0xFFFFFFFFu;

// Most states have a few transitions, which a short scan finds faster than
// the hash.
constexpr unsigned short_scan = 8;

class parameter_tables {
public:
    // String pool.
    unsigned str_count = 0;
    std::vector<const unsigned char *> str_pool;
    std::vector<unsigned> str_length;

    // The selected output table by symbol, for every symbol of the pool: the
    // string number of the text that the bucket scan finds first, or
    // no_symbol.
    std::vector<unsigned> symbol_text;

    // The selected conversion automaton.
    std::vector<production> prod_table;
    std::vector<unsigned> def_table;
    std::vector<transition_slot> trans_index;
    std::uint32_t trans_index_mask = 0;   // table size - 1 (a power of two)
    unsigned trans_index_shift = 0;       // 32 - log2(table size)
    // The same transitions grouped by state: those of state s are the
    // entries state_trans[s] up to state_trans[s + 1] of trans_input and
    // trans_output.
    std::vector<unsigned> state_trans;
    std::vector<std::uint16_t> trans_input;
    std::vector<std::uint16_t> trans_output;
    // For each state a filter of 64 bits: bit x % 64 is set when the state
    // has a transition on some symbol x; all bits are set when it has a
    // default production. A clear bit tells at once that the state neither
    // goes on with x nor applies a production when x arrives.
    std::vector<std::uint64_t> state_filter;
    // The transitions from state 0 by input symbol, for every symbol of the
    // pool: the next state, or no_symbol.
    std::vector<unsigned> start_trans;

    // One flag per string number.
    std::vector<unsigned char> letters_table;

    std::vector<named_encoding> font_table;
    std::vector<named_encoding> layout_table;

    // Glyph symbols that stand for a mark when TeX sets them under the
    // letter before them (period, comma, macron: \d, \b, a comma below) or,
    // raised and smaller, over the letter after them (a left quote: the
    // comma above of ģ), each with the mark's symbol: only the marks that
    // the selected output table has a text for.
    std::vector<mark_symbol> mark_symbols;
    // The hyphen, and hyphen.soft: a hyphen that the adaptive spacing knows
    // TeX put at a line end (no_symbol when the tables lack either).
    unsigned hyphen_symbol = no_symbol, soft_hyphen_symbol = no_symbol;

    // Next state from state s on symbol x, or no_symbol. s is below the
    // number of states and x a string number, both below 65536.
    unsigned find_transition(unsigned s, unsigned x) const
    {
        unsigned first = state_trans[s], end = state_trans[s + 1];
        if (end - first <= short_scan) {
            for (unsigned i = first; i < end; i++)
                if (trans_input[i] == x)
                    return trans_output[i];
            return no_symbol;
        }
        std::uint32_t key = (s << 16) | x;
        for (std::uint32_t i = trans_index_start(key);; i = (i + 1) & trans_index_mask) {
            if (trans_index[i].key == key)
                return trans_index[i].output;
            if (trans_index[i].key == empty_transition_key)
                return no_symbol;
        }
    }

    // The first slot to probe for a key: the top bits of a multiplicative
    // hash.
    std::uint32_t trans_index_start(std::uint32_t key) const { return (key * 0x9E3779B1u) >> trans_index_shift; }

    // The string number of symbol sym's text in the selected output table,
    // or no_symbol (also for no_symbol itself).
    unsigned text_of(unsigned sym) const { return sym < symbol_text.size() ? symbol_text[sym] : no_symbol; }

    // String numbers of a text, exact or with A..Z folded to a..z (the
    // smallest number wins); no_symbol when there is none.
    unsigned find_stringn(const char *str, std::size_t len) const;
    unsigned find_string(const char *str) const;
    unsigned find_icase_stringn(const char *str, std::size_t len) const;
    unsigned find_icase_string(const char *str) const;

    // The encoding of a font or layout entry named by string idx, or null.
    const encoding *find_font_encoding(unsigned idx) const;
    const encoding *find_layout_encoding(unsigned idx) const;

    // Storage that the tables above point into.
    std::vector<unsigned char> str_text;
    std::vector<unsigned> prod_symbols;
    std::vector<std::unique_ptr<encoding>> encodings;
};

// Loads a binary parameter file from its bytes, selecting the output table
// output_name and the conversion table conversion_name. file_name names the
// file in messages. A damaged file or a missing table throws fatal_error
// with the converter's message and exit code.
std::shared_ptr<const parameter_tables> load_parameter_tables(const std::vector<unsigned char> &bytes,
                                                              const std::string &file_name,
                                                              const std::string &output_name,
                                                              const std::string &conversion_name);

} // namespace wordsift
