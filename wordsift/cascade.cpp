#include "cascade.h"

#include "args.h"
#include "diag.h"
#include "loader.h"
#include "output.h"
#include "wst_format.h"

#include <cstring>
#include <vector>

automaton *auto0;
int automatons;

// How many END symbols one level may be fed at the end of the document
// before the conversion table is taken to loop.
constexpr unsigned end_feed_limit = 1000;

void cascade_reset()
{
    while (auto0) {
        automaton *next = auto0->next;
        xfree(auto0);
        auto0 = next;
    }
    automatons = 0;
    auto0 = create_automaton(0);
}

automaton *create_automaton(unsigned level)
{
    automaton *ap = xalloc<automaton>(1);
    ap->next = nullptr;
    ap->len = ap->read = ap->ptr = ap->state = 0;
    ap->level = level;
    ap->more_flag = 0;
    automatons++;
    return ap;
}

void convert_code(unsigned n)
{
    automaton_feed(auto0, n);
}

// Next state from state s on symbol x, or no_symbol.
static inline unsigned find_transition(unsigned s, unsigned x)
{
    unsigned b = trans_bucket(s, x);
    for (unsigned i = dfa_hash[b], end = dfa_hash[b + 1]; i < end; i++)
        if (trans_table[i].state == s && trans_table[i].input == x)
            return trans_table[i].output;
    return no_symbol;
}

static inline bool passes_as_letter(unsigned symbol)
{
    return symbol == sym_newpage || symbol == sym_newline || symbol == sym_wordspace || symbol == sym_end ||
           letters_table[symbol];
}

static inline void put_input(automaton *ap, unsigned input)
{
    if (ap->read == dfa_buffer_size)
        error(4, "DFA buffer overflow");
    ap->input[ap->read++] = input;
}

// A level passing a symbol on waits until the next level has processed it
// completely. Rather than one nested call per level, which a table with
// thousands of levels would turn into a stack overflow, the levels in
// progress are kept on this stack of frames, each with its own step counter.
struct level_frame {
    automaton *ap;
    int steps;
};
static std::vector<level_frame> frames;

void automaton_feed(automaton *first, unsigned input)
{
    put_input(first, input);
    frames.clear();
    frames.push_back({first, 0});
    while (!frames.empty()) {
        level_frame &f = frames.back();
        automaton *ap = f.ap;
        if (ap->ptr >= ap->read) {
            frames.pop_back();
            continue;
        }
        if (++f.steps > dfa_step_limit)
            error(3, "Loop in conversion table?");

        unsigned s = ap->state;
        unsigned target = find_transition(s, ap->input[ap->ptr]);
        if (target != no_symbol) {
            ap->state = target;
            ap->ptr++;
            continue;
        }

        // No transition: decide about the buffered symbols.
        unsigned production = def_table[s];
        if (production != no_symbol)
            ap->len = ap->ptr;
        ap->ptr++;

        static const unsigned nonletter[1] = {sym_nonletter};
        const unsigned *insert = nullptr;
        unsigned insert_count = 0;
        unsigned passed = no_symbol;
        if (ap->len != 0) {
            insert = prod_table[production].table;
            insert_count = prod_table[production].count;
            ap->more_flag = 1;
        } else if (letters_only && !passes_as_letter(ap->input[0])) {
            ap->len = 1;
            insert = nonletter;
            insert_count = 1;
        } else {
            passed = ap->input[0];
            ap->len = 1;
        }

        // Remove the decided symbols and put the insertions in front; the
        // next level only sees the passed symbol, so this level's buffer can
        // be settled before that level runs.
        ap->read -= ap->len;
        if (ap->read + insert_count > dfa_buffer_size)
            error(4, "DFA buffer overflow");
        std::memmove(ap->input + insert_count, ap->input + ap->len, ap->read * sizeof ap->input[0]);
        if (insert_count)
            std::memcpy(ap->input, insert, insert_count * sizeof ap->input[0]);
        ap->read += insert_count;
        ap->state = 0;
        ap->len = 0;
        ap->ptr = 0;

        if (passed != no_symbol) {
            if (ap->more_flag) {
                if (!ap->next)
                    ap->next = create_automaton(ap->level + 1);
                put_input(ap->next, passed);
                frames.push_back({ap->next, 0});
            } else {
                output(passed);
            }
        }
    }
}

// Feeds END into ap as long as it holds symbols and the first is not END.
// A feed that leaves the level as it was would repeat forever, and so would
// a longer cycle; both end the run as a loop in the table.
static void flush_level(automaton *ap)
{
    unsigned feeds = 0;
    while (ap->read != 0 && ap->input[0] != sym_end) {
        unsigned before_read = ap->read;
        unsigned before[dfa_buffer_size];
        std::memcpy(before, ap->input, ap->read * sizeof before[0]);
        automaton_feed(ap, sym_end);
        if ((ap->read == before_read && std::memcmp(before, ap->input, ap->read * sizeof before[0]) == 0) ||
            ++feeds >= end_feed_limit)
            error(3, "Loop in conversion table?");
    }
}

void end_of_input()
{
    flush_level(auto0);
    // A deeper level may still hold a partial match; its symbols would be
    // lost, so each level in turn is flushed the same way.
    for (automaton *ap = auto0->next; ap; ap = ap->next)
        flush_level(ap);
}
