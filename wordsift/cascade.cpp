#include "cascade.h"

#include "errors.h"

#include <cstring>

namespace wordsift {

namespace {

// How many symbols the short path may keep waiting before it leaves the
// rest to automaton_feed.
constexpr int short_path_waiting = 32;

automaton *new_automaton(unsigned level)
{
    automaton *ap = new automaton;
    ap->read = ap->ptr = ap->state = 0;
    ap->level = level;
    ap->more_flag = 0;
    return ap;
}

} // namespace

cascade::cascade(const parameter_tables &tables, text_output &out, bool letters_only)
    : t_(tables), out_(out), letters_only_(letters_only)
{
    levels_.emplace_back(new_automaton(0));
    frames_.resize(64);
}

automaton *cascade::next_level(automaton *ap)
{
    if (ap->level + 1 < levels_.size())
        return levels_[ap->level + 1].get();
    levels_.emplace_back(new_automaton(ap->level + 1));
    return levels_.back().get();
}

bool cascade::passes_as_letter(unsigned symbol) const
{
    return symbol == sym_newpage || symbol == sym_newline || symbol == sym_wordspace || symbol == sym_end ||
           t_.letters_table[symbol];
}

void cascade::put_input(automaton *ap, unsigned input)
{
    if (ap->read == dfa_buffer_size)
        fail(4, "DFA buffer overflow");
    ap->input[ap->read++] = input;
}

// A level passing a symbol on waits until the next level has processed it
// completely. Rather than one nested call per level, which a table with
// thousands of levels would turn into a stack overflow, the levels in
// progress are kept on a stack of frames, each with its own step counter.
void cascade::automaton_feed(automaton *first, unsigned input)
{
    put_input(first, input);
    std::size_t depth = 1;
    frames_[0] = {first, 0};
    while (depth) {
        automaton *ap = frames_[depth - 1].ap;
        int steps = frames_[depth - 1].steps;
        // The level's counters live in locals while it runs and go back to
        // the record before anything else can look at it.
        unsigned *buf = ap->input;
        unsigned read = ap->read, ptr = ap->ptr, state = ap->state;
        for (;;) {
            if (ptr >= read) {
                ap->read = read;
                ap->ptr = ptr;
                ap->state = state;
                depth--;
                break;
            }
            if (++steps > dfa_step_limit)
                fail(3, "Loop in conversion table?");

            unsigned target = t_.find_transition(state, buf[ptr]);
            if (target != no_symbol) {
                state = target;
                ptr++;
                continue;
            }

            // No transition: decide about the buffered symbols. A default
            // production replaces the symbols that led to this state (none
            // in state 0, where ptr is 0).
            unsigned production = t_.def_table[state];
            unsigned len = production != no_symbol ? ptr : 0;
            static const unsigned nonletter[1] = {sym_nonletter};
            const unsigned *insert = nullptr;
            unsigned insert_count = 0;
            unsigned passed = no_symbol;
            if (len != 0) {
                insert = t_.prod_table[production].table;
                insert_count = t_.prod_table[production].count;
                ap->more_flag = 1;
            } else if (letters_only_ && !passes_as_letter(buf[0])) {
                len = 1;
                insert = nonletter;
                insert_count = 1;
            } else {
                passed = buf[0];
                len = 1;
            }

            // Remove the decided symbols and put the insertions in front,
            // then scan again from state 0. The next level only sees the
            // passed symbol, so this level's buffer can be settled before
            // that level runs. At most 32 symbols move: a plain loop in the
            // right direction beats a library call for so few.
            read -= len;
            if (read + insert_count > dfa_buffer_size)
                fail(4, "DFA buffer overflow");
            if (insert_count < len) {
                for (unsigned i = 0; i < read; i++)
                    buf[insert_count + i] = buf[len + i];
            } else if (insert_count > len) {
                for (unsigned i = read; i-- > 0;)
                    buf[insert_count + i] = buf[len + i];
            }
            for (unsigned i = 0; i < insert_count; i++)
                buf[i] = insert[i];
            read += insert_count;
            state = 0;
            ptr = 0;

            if (passed == no_symbol)
                continue;
            ap->read = read;
            ap->ptr = 0;
            ap->state = 0;
            if (!ap->more_flag) {
                out_.symbol(passed);
                continue;
            }
            if (ap->level + 1 >= levels_.size() && ap->level + 1 >= dfa_level_limit)
                fail(3, "Loop in conversion table?");
            automaton *next = next_level(ap);
            put_input(next, passed);
            frames_[depth - 1].steps = steps;
            if (depth == frames_.size())
                frames_.resize(2 * frames_.size());
            frames_[depth++] = {next, 0};
            break;
        }
    }
}

// The short path. Mostly a level holds nothing, or one symbol that starts a
// left side in a state without a default production, and what it passes on
// is decided in one or two steps: such levels are handled here in a loop
// down the cascade, with exactly the decisions that automaton_feed takes
// (and far below its step and buffer limits). A level in any other
// situation gets the symbol through automaton_feed, which handles it and
// every level below it.
void cascade::feed_levels(automaton *ap, unsigned n)
{
    // When a level passes on two symbols, the second waits here until the
    // levels below have done everything with the first.
    struct waiting_symbol {
        automaton *ap;
        unsigned n;
    };
    waiting_symbol waiting[short_path_waiting];
    int waiting_count = 0;
    for (;;) {
        bool passed = true;
        unsigned second = no_symbol;   // passed on after n
        if (ap->read == 0) {
            unsigned t = t_.start_trans[n];
            if (t != no_symbol) {
                ap->input[0] = n;
                ap->read = ap->ptr = 1;
                ap->state = t;
                passed = false;
            }
            // Else n starts no left side and is passed on.
        } else if (ap->read == 1 && t_.def_table[ap->state] == no_symbol) {
            unsigned t = t_.state_filter[ap->state] >> (n % 64) & 1 ? t_.find_transition(ap->state, n) : no_symbol;
            if (t != no_symbol) {
                ap->input[1] = n;
                ap->read = ap->ptr = 2;
                ap->state = t;
                passed = false;
            } else {
                // The held symbol is passed on and n is scanned from state
                // 0: held, or passed on after it.
                unsigned held = ap->input[0];
                unsigned t0 = t_.start_trans[n];
                if (t0 != no_symbol) {
                    ap->input[0] = n;
                    ap->state = t0;
                    n = held;
                } else if (waiting_count < short_path_waiting) {
                    ap->read = ap->ptr = 0;
                    ap->state = 0;
                    second = n;
                    n = held;
                } else {
                    automaton_feed(ap, n);
                    passed = false;
                }
            }
        } else {
            automaton_feed(ap, n);
            passed = false;
        }

        if (passed) {
            if (!ap->more_flag) {
                out_.symbol(n);
                out_.symbol(second);
            } else {
                ap = next_level(ap);
                if (second != no_symbol)
                    waiting[waiting_count++] = {ap, second};
                continue;
            }
        }
        if (waiting_count == 0)
            return;
        waiting_count--;
        ap = waiting[waiting_count].ap;
        n = waiting[waiting_count].n;
    }
}

void cascade::feed(unsigned n)
{
    if (letters_only_)
        automaton_feed(levels_[0].get(), n);
    else
        feed_levels(levels_[0].get(), n);
}

// Feeds END into ap as long as it holds symbols and the first is not END.
// What a feed does to a level depends only on the symbols it holds (its
// state follows from them, and whether it passes symbols on changes only
// where they go), so when the level comes back to what it held after an
// earlier feed, it would repeat forever: a loop in the table. Repeats are
// found by comparing with a copy taken after 1, 2, 4, 8, ... feeds. Between
// feeds a level holds a prefix of some left side, one per state of the
// table, so a loop shows within twice as many feeds as the table has
// states, and a flush that ends needs fewer feeds than that.
void cascade::flush_level(automaton *ap)
{
    struct held {
        unsigned read;
        unsigned input[dfa_buffer_size];
    };
    auto take = [ap](held &h) {
        h.read = ap->read;
        std::memcpy(h.input, ap->input, ap->read * sizeof h.input[0]);
    };
    auto same = [ap](const held &h) {
        return h.read == ap->read && std::memcmp(h.input, ap->input, h.read * sizeof h.input[0]) == 0;
    };
    held mark;
    take(mark);
    unsigned long feeds = 0, next_mark = 1;
    while (ap->read != 0 && ap->input[0] != sym_end) {
        automaton_feed(ap, sym_end);
        feeds++;
        if (same(mark))
            fail(3, "Loop in conversion table?");
        if (feeds == next_mark) {
            take(mark);
            next_mark *= 2;
        }
    }
}

void cascade::end_of_input()
{
    // A deeper level may still hold a partial match; its symbols would be
    // lost, so each level in turn is flushed the same way. Flushing a level
    // may add levels below it.
    for (std::size_t k = 0; k < levels_.size(); k++)
        flush_level(levels_[k].get());
}

void cascade::describe(std::vector<unsigned> &words) const
{
    words.clear();
    words.push_back(unsigned(levels_.size()));
    for (const auto &level : levels_) {
        const automaton *ap = level.get();
        words.push_back(unsigned(ap->more_flag));
        words.push_back(ap->read);
        words.push_back(ap->ptr);
        words.push_back(ap->state);
        words.insert(words.end(), ap->input, ap->input + ap->read);
    }
}

void cascade::restore(const unsigned *d)
{
    unsigned count = d[0];
    std::size_t k = 1;
    // Levels are never taken away while a document runs, so the levels
    // cannot be more than the configuration has; should they be, the extra
    // ones go.
    levels_.resize(count);
    for (unsigned level = 0; level < count; level++) {
        if (!levels_[level])
            levels_[level].reset(new_automaton(level));
        automaton *ap = levels_[level].get();
        ap->more_flag = int(d[k++]);
        ap->read = d[k++];
        ap->ptr = d[k++];
        ap->state = d[k++];
        std::memcpy(ap->input, &d[k], ap->read * sizeof ap->input[0]);
        k += ap->read;
    }
}

} // namespace wordsift
