// The cascade of conversion automaton levels that rewrites the symbol stream.
#pragma once

#include "loader.h"
#include "output.h"
#include "wst_format.h"

constexpr unsigned dfa_buffer_size = 32;
constexpr int dfa_step_limit = 100;

struct automaton {
    automaton *next;
    // The fields every symbol touches come first, in one cache line.
    unsigned read;
    unsigned ptr;
    unsigned state;
    int more_flag;
    unsigned level;
    unsigned len;
    unsigned input[dfa_buffer_size];
};

extern automaton *auto0;
extern int automatons;

// Frees the levels of an earlier run, sets automatons to 0 and creates auto0.
void cascade_reset();
automaton *create_automaton(unsigned level);
// Feeds one symbol into level ap and processes it (and whatever it passes to
// deeper levels) until every level involved waits for input.
void automaton_feed(automaton *ap, unsigned input);

// Whether the levels may take the short path of feed_levels: false in
// letters-only mode, where every symbol passed on is tested.
extern bool short_path;

// Feeds symbol n into level ap and what it passes on into the levels below.
void feed_levels(automaton *ap, unsigned n);

// Feeds symbol n into the first level. The usual case, where each level
// involved holds at most one symbol and passes on at most one, is handled
// inline, as feed_levels would; the rest is left to feed_levels.
__attribute__((always_inline)) inline void convert_code(unsigned n)
{
    automaton *ap = auto0;
    if (!short_path) {
        automaton_feed(ap, n);
        return;
    }
    for (;;) {
        if (ap->read == 0) {
            unsigned t = start_trans[n];
            if (t != no_symbol) {
                ap->input[0] = n;
                ap->read = ap->ptr = 1;
                ap->state = t;
                return;
            }
        } else if (ap->read == 1 && !(state_filter[ap->state] >> (n % 64) & 1) && start_trans[n] != no_symbol) {
            // The held symbol goes on, n is held in its place.
            unsigned held = ap->input[0];
            ap->input[0] = n;
            ap->state = start_trans[n];
            n = held;
        } else {
            feed_levels(ap, n);
            return;
        }
        if (!ap->more_flag) {
            output(n);
            return;
        }
        if (!ap->next)
            ap->next = create_automaton(ap->level + 1);
        ap = ap->next;
    }
}
// Flushes the cascade at the end of the document with END.
void end_of_input();
