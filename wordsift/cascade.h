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
// depth counts the nested calls of the short path.
void feed_levels(automaton *ap, unsigned n, int depth);

// Feeds symbol n into the first level.
inline void convert_code(unsigned n)
{
    if (short_path)
        feed_levels(auto0, n, 0);
    else
        automaton_feed(auto0, n);
}
// Flushes the cascade at the end of the document with END.
void end_of_input();
