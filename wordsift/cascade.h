// The cascade of conversion automaton levels that rewrites the symbol
// stream. Each level scans its buffer with the selected conversion table;
// a level that has applied a production passes the symbols it decides on to
// the next level, any other writes them through the output rules.
#pragma once

#include "output.h"
#include "tables.h"

#include <memory>
#include <vector>

namespace wordsift {

constexpr unsigned dfa_buffer_size = 32;
constexpr int dfa_step_limit = 100;
// Levels the cascade may grow to. A table can hand the result of a rule to
// a new level that rewrites it the same way and hands it on again, without
// end (a b -> a c with c -> b does); like rewriting within one level that
// never settles, that ends as a loop in the table instead of taking all
// memory. Real tables need a handful of levels.
constexpr unsigned dfa_level_limit = 100000;

struct automaton {
    // The fields every symbol touches come first, in one cache line.
    unsigned read;
    unsigned ptr;
    unsigned state;
    int more_flag;
    unsigned level;
    unsigned input[dfa_buffer_size];
};

class cascade {
public:
    // letters_only: every symbol that is not a letter (nor a spacing symbol
    // or END) leaves as NONLETTER.
    cascade(const parameter_tables &tables, text_output &out, bool letters_only);

    // Feeds symbol n into the first level and processes it (and whatever it
    // passes to deeper levels) until every level involved waits for input.
    void feed(unsigned n);

    // Flushes every level at the end of the document with END.
    void end_of_input();

    // The levels there are.
    unsigned level_count() const { return unsigned(levels_.size()); }

    // The levels as a list of numbers: the number of levels, then for each
    // level whether it passes symbols on, its counters, its state and the
    // symbols it holds. restore() takes such a list back; together they let
    // a caller remember configurations and return to one.
    void describe(std::vector<unsigned> &words) const;
    void restore(const unsigned *words);

private:
    struct level_frame {
        automaton *ap;
        int steps;
    };

    automaton *next_level(automaton *ap);
    void put_input(automaton *ap, unsigned input);
    bool passes_as_letter(unsigned symbol) const;
    void automaton_feed(automaton *first, unsigned input);
    void feed_levels(automaton *ap, unsigned n);
    void flush_level(automaton *ap);

    const parameter_tables &t_;
    text_output &out_;
    bool letters_only_;
    std::vector<std::unique_ptr<automaton>> levels_;
    std::vector<level_frame> frames_;
};

} // namespace wordsift
