// The cascade of conversion automaton levels that rewrites the symbol stream.
#pragma once

#include "loader.h"
#include "output.h"
#include "wst_format.h"

constexpr unsigned dfa_buffer_size = 32;
constexpr int dfa_step_limit = 100;
// Levels the cascade may grow to. A table can hand the result of a rule to a
// new level that rewrites it the same way and hands it on again, without
// end (a b -> a c with c -> b does); like rewriting within one level that
// never settles, that ends as a loop in the table instead of taking all
// memory. Real tables need a handful of levels.
constexpr unsigned dfa_level_limit = 100000;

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

// Feeds symbol n into the first level. The usual cases, where each level
// involved holds at most one symbol, are handled inline as feed_levels
// would, with room for one symbol waiting; the rest is left to feed_levels.
inline void cascade_feed(unsigned n)
{
    automaton *ap = auto0;
    if (!short_path) {
        automaton_feed(ap, n);
        return;
    }
    automaton *waiting_ap = nullptr;   // where the waiting symbol goes
    unsigned waiting_n = no_symbol;
    for (;;) {
        bool passed = true;
        unsigned second = no_symbol;   // passed on after n
        // The most frequent case first: the level holds one symbol.
        if (ap->read == 1 && !(state_filter[ap->state] >> (n % 64) & 1)) {
            // No transition on n and no default production: the held symbol
            // goes on, and n is held in its place or goes on after it.
            unsigned held = ap->input[0];
            unsigned t = start_trans[n];
            if (t != no_symbol) {
                ap->input[0] = n;
                ap->state = t;
                n = held;
            } else if (!waiting_ap) {
                ap->read = ap->ptr = 0;
                ap->state = 0;
                second = n;
                n = held;
            } else {
                feed_levels(ap, n);
                passed = false;
            }
        } else if (ap->read == 0) {
            unsigned t = start_trans[n];
            if (t != no_symbol) {
                ap->input[0] = n;
                ap->read = ap->ptr = 1;
                ap->state = t;
                passed = false;
            }
        } else {
            feed_levels(ap, n);
            passed = false;
        }

        if (passed) {
            if (!ap->more_flag) {
                output(n);
                output(second);
            } else {
                if (!ap->next)
                    ap->next = create_automaton(ap->level + 1);
                ap = ap->next;
                if (second != no_symbol) {
                    waiting_ap = ap;
                    waiting_n = second;
                }
                continue;
            }
        }
        if (!waiting_ap)
            return;
        ap = waiting_ap;
        n = waiting_n;
        waiting_ap = nullptr;
    }
}

// Flushes the cascade at the end of the document with END.
void end_of_input();
