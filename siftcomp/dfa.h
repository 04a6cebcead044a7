// Conversion automaton construction: a prefix tree over the inputs of one
// conversion table's rules, with a default production on each state whose
// prefix is a whole rule input.
#pragma once

#include "parser.h"

#include <vector>

namespace siftcomp {

struct transition {
    unsigned input;    // the symbol
    unsigned output;   // the target state
};

struct state {
    std::vector<unsigned> accept_table;        // the prefix; empty for state 0
    std::vector<transition> transition_table;  // in order of creation
    unsigned def_output;                       // production number, or 0xFFFF
};

struct prod {
    const unsigned *table;   // the out_table of the first rule that brought it
    unsigned count;
};

// The automaton being built; state and production numbers are the indexes.
extern std::vector<state> state_table;
extern std::vector<prod> prod_table;

// Builds, lists (with -D) and writes the automaton of one conversion table,
// named name, and returns the position of its section in the output.
long compute_dfa(const conv *head, unsigned name);
void dfa_word(const conv *rule);
unsigned new_state();
void add_transition(unsigned from, unsigned input, unsigned output);
unsigned add_prod(const unsigned *symbols, unsigned count);
void list_dfa_trans(unsigned s, const transition &t);
// Drops the automaton being built.
void reset_dfa();

} // namespace siftcomp
