// Loading the binary parameter file, and looking texts up in its strings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wst_format.h"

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
// The same table by symbol, for every symbol of the pool: the string number
// of the text that the bucket scan finds first, or no_symbol.
extern unsigned *symbol_text;

// Selected conversion automaton.
extern prod *prod_table;
extern transition *trans_table;
extern unsigned *def_table;
extern unsigned dfa_hash[258];

// The transitions once more, in an open-addressing table keyed by
// (state << 16 | input), so that a lookup costs one or two probes instead of
// a scan of a 257th of all transitions. Only the entry that the bucket scan
// finds first is kept for a key, so both give the same answer.
struct transition_slot {
    std::uint32_t key;      // empty_transition_key in a free slot
    std::uint32_t output;
};
constexpr std::uint32_t empty_transition_key = 0xFFFFFFFFu;
extern transition_slot *trans_index;
extern std::uint32_t trans_index_mask;   // table size - 1 (a power of two)
extern unsigned trans_index_shift;       // 32 - log2(table size)

// For each state a filter of 64 bits: bit x % 64 is set when the state has
// a transition on some symbol x; all bits are set when it has a default
// production. A clear bit tells at once that the state neither goes on with
// x nor applies a production when x arrives.
extern std::uint64_t *state_filter;

// The transitions from state 0 by input symbol, for every symbol of the
// pool: the next state, or no_symbol.
extern unsigned *start_trans;

// The first slot to probe for a key: the top bits of a multiplicative hash.
inline std::uint32_t trans_index_start(std::uint32_t key)
{
    return (key * 0x9E3779B1u) >> trans_index_shift;
}

// The same transitions grouped by state: those of state s are the entries
// state_trans[s] up to state_trans[s + 1] of trans_input and trans_output.
// Most states have a few, which a short scan finds faster than the hash.
extern unsigned *state_trans;
extern std::uint16_t *trans_input;
extern std::uint16_t *trans_output;
constexpr unsigned short_scan = 8;

// Next state from state s on symbol x, or no_symbol. s is below the number
// of states and x a string number, both below 65536.
inline unsigned find_transition(unsigned s, unsigned x)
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
