#include "cascade.h"

#include "args.h"
#include "diag.h"
#include "loader.h"
#include "memo.h"
#include "output.h"
#include "wst_format.h"

#include <cstring>

automaton *auto0;
int automatons;
bool short_path;

// How many END symbols one level may be fed at the end of the document
// before the conversion table is taken to loop.
constexpr unsigned end_feed_limit = 1000;
// How many symbols the short path may keep waiting before it leaves the
// rest to automaton_feed.
constexpr int short_path_waiting = 32;

void cascade_reset()
{
    while (auto0) {
        automaton *next = auto0->next;
        xfree(auto0);
        auto0 = next;
    }
    automatons = 0;
    auto0 = create_automaton(0);
    short_path = !letters_only;
    memo_reset();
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
static level_frame *frame_stack;
static std::size_t frame_capacity;

static level_frame *grow_frames()
{
    std::size_t capacity = frame_capacity ? 2 * frame_capacity : 64;
    level_frame *bigger = xalloc<level_frame>(capacity);
    if (frame_capacity)
        std::memcpy(bigger, frame_stack, frame_capacity * sizeof *bigger);
    xfree(frame_stack);
    frame_stack = bigger;
    frame_capacity = capacity;
    return bigger;
}

void automaton_feed(automaton *first, unsigned input)
{
    put_input(first, input);
    level_frame *stack = frame_capacity ? frame_stack : grow_frames();
    std::size_t depth = 1;
    stack[0] = {first, 0};
    while (depth) {
        automaton *ap = stack[depth - 1].ap;
        int steps = stack[depth - 1].steps;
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
                error(3, "Loop in conversion table?");

            unsigned target = find_transition(state, buf[ptr]);
            if (target != no_symbol) {
                state = target;
                ptr++;
                continue;
            }

            // No transition: decide about the buffered symbols. A default
            // production replaces the symbols that led to this state (none
            // in state 0, where ptr is 0).
            unsigned production = def_table[state];
            unsigned len = production != no_symbol ? ptr : 0;
            static const unsigned nonletter[1] = {sym_nonletter};
            const unsigned *insert = nullptr;
            unsigned insert_count = 0;
            unsigned passed = no_symbol;
            if (len != 0) {
                insert = prod_table[production].table;
                insert_count = prod_table[production].count;
                ap->more_flag = 1;
            } else if (letters_only && !passes_as_letter(buf[0])) {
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
                error(4, "DFA buffer overflow");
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
                output(passed);
                continue;
            }
            if (!ap->next) {
                if (ap->level + 1 >= dfa_level_limit)
                    error(3, "Loop in conversion table?");
                ap->next = create_automaton(ap->level + 1);
            }
            put_input(ap->next, passed);
            stack[depth - 1].steps = steps;
            if (depth == frame_capacity)
                stack = grow_frames();
            stack[depth++] = {ap->next, 0};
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
void feed_levels(automaton *ap, unsigned n)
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
            unsigned t = start_trans[n];
            if (t != no_symbol) {
                ap->input[0] = n;
                ap->read = ap->ptr = 1;
                ap->state = t;
                passed = false;
            }
            // Else n starts no left side and is passed on.
        } else if (ap->read == 1 && def_table[ap->state] == no_symbol) {
            unsigned t = state_filter[ap->state] >> (n % 64) & 1 ? find_transition(ap->state, n) : no_symbol;
            if (t != no_symbol) {
                ap->input[1] = n;
                ap->read = ap->ptr = 2;
                ap->state = t;
                passed = false;
            } else {
                // The held symbol is passed on and n is scanned from state
                // 0: held, or passed on after it.
                unsigned held = ap->input[0];
                unsigned t0 = start_trans[n];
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
                output(n);
                output(second);
            } else {
                if (!ap->next)
                    ap->next = create_automaton(ap->level + 1);
                ap = ap->next;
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

void cascade_feed(unsigned n)
{
    if (short_path)
        feed_levels(auto0, n);
    else
        automaton_feed(auto0, n);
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
    memo_sync();
    flush_level(auto0);
    // A deeper level may still hold a partial match; its symbols would be
    // lost, so each level in turn is flushed the same way.
    for (automaton *ap = auto0->next; ap; ap = ap->next)
        flush_level(ap);
}
