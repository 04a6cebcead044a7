// The cascade of conversion automaton levels that rewrites the symbol stream.
#pragma once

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

// Feeds symbol n into the first level: the short path where it may go,
// else automaton_feed.
void cascade_feed(unsigned n);

// Flushes the cascade at the end of the document with END.
void end_of_input();
