// The cascade of conversion automaton levels that rewrites the symbol stream.
#pragma once

#include "loader.h"
#include "output.h"
#include "wst_format.h"

constexpr unsigned dfa_buffer_size = 32;
constexpr int dfa_step_limit = 100;

struct automaton {
    automaton *next;
    unsigned len;
    unsigned read;
    unsigned ptr;
    unsigned input[dfa_buffer_size];
    unsigned state;
    unsigned level;
    int more_flag;
};

extern automaton *auto0;
extern int automatons;
// Whether an empty level passes a symbol that starts no left side at once:
// true unless letters-only mode is on or state 0 has a default production.
extern bool direct_pass;

// Next state from state s on symbol x, or no_symbol. s is below the number
// of states and x a string number, both below 65536.
inline unsigned find_transition(unsigned s, unsigned x)
{
    std::uint32_t key = (s << 16) | x;
    for (std::uint32_t i = trans_index_start(key);; i = (i + 1) & trans_index_mask) {
        if (trans_index[i].key == key)
            return trans_index[i].output;
        if (trans_index[i].key == empty_transition_key)
            return no_symbol;
    }
}

// Frees the levels of an earlier run, sets automatons to 0 and creates auto0.
void cascade_reset();
automaton *create_automaton(unsigned level);
// Feeds one symbol into level ap and processes it (and whatever it passes to
// deeper levels) until every level involved waits for input.
void automaton_feed(automaton *ap, unsigned input);

// Feeds symbol n into the first level. Most symbols of a document meet
// empty levels and start no left side: such a symbol is passed through them
// at once, which is the decision automaton_feed would take in one step.
inline void convert_code(unsigned n)
{
    automaton *ap = auto0;
    if (direct_pass && ap->read == 0 && find_transition(0, n) == no_symbol) {
        while (ap->more_flag && ap->next && ap->next->read == 0)
            ap = ap->next;
        if (!ap->more_flag) {
            output(n);
            return;
        }
    }
    automaton_feed(ap, n);
}
// Flushes the cascade at the end of the document with END.
void end_of_input();
