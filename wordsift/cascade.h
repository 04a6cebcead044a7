// The cascade of conversion automaton levels that rewrites the symbol stream.
#pragma once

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

// Frees the levels of an earlier run, sets automatons to 0 and creates auto0.
void cascade_reset();
automaton *create_automaton(unsigned level);
// Feeds symbol n into the first level.
void convert_code(unsigned n);
// Feeds one symbol into level ap and processes it (and whatever it passes to
// deeper levels) until every level involved waits for input.
void automaton_feed(automaton *ap, unsigned input);
// Flushes the cascade at the end of the document with END.
void end_of_input();
