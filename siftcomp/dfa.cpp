/*
 * Builds the automaton of one conversion table as a prefix tree. Each rule's input symbols are
 * walked from state 0, and a state is created for every new prefix. The rule's output becomes a
 * deduplicated production, set as the default output of the state where the walk ends. compute_dfa
 * drives a run: it clears the shared tables and indexes, creates the root, feeds every rule,
 * checks the 16-bit limits, lists with -D, writes and clears again. The hash indexes must be
 * cleared together with the tables, because the numbers they hold are indexes into them.
 */
#include "dfa.h"

#include "args.h"
#include "diag.h"
#include "strpool.h"
#include "writer.h"
#include "wst_format.h"

#include <cstdint>
#include <cstdio>
#include <unordered_map>

namespace siftcomp {

using sift::max_u16_count;
using sift::no_symbol;

std::vector<state> state_table;
std::vector<prod> prod_table;

// Indexes beside the tables: the target of each transition by (state,
// input) and the productions by content. A state's prefix is its parent's
// prefix and the symbol of the one transition into it, so the transition
// index finds the state of a prefix.
static std::unordered_map<std::uint64_t, unsigned> trans_index;
static std::unordered_multimap<std::uint64_t, unsigned> prod_index;

// Packs the pair into one key, from in the high 32 bits and input in the low ones, so pairs whose
// members each fit in 32 bits get distinct keys.
static std::uint64_t trans_key(unsigned from, unsigned input)
{
    return (std::uint64_t(from) << 32) | input;
}

static std::uint64_t prod_hash(const unsigned *symbols, unsigned count)
{
    // FNV-1a style hash over the symbols, seeded with the count as well; equal hashes are only
    // candidates, and add_prod still compares the contents.
    std::uint64_t h = 14695981039346656037ull ^ count;
    for (unsigned i = 0; i < count; i++) {
        h ^= symbols[i];
        h *= 1099511628211ull;
    }
    return h;
}

void reset_dfa()
{
    state_table.clear();
    // shrink_to_fit releases the memory of the previous table's automaton, not only its contents.
    state_table.shrink_to_fit();
    prod_table.clear();
    prod_table.shrink_to_fit();
    trans_index.clear();
    prod_index.clear();
}

unsigned new_state()
{
    // The default output starts as no_symbol, because a state whose prefix is no whole rule input
    // has none.
    state_table.push_back(state{{}, {}, no_symbol});
    return static_cast<unsigned>(state_table.size() - 1);
}

void add_transition(unsigned from, unsigned input, unsigned output)
{
    auto found = trans_index.find(trans_key(from, input));
    // A transition already recorded with the same target is not stored twice; dfa_word also calls
    // this for transitions it has just found.
    if (found != trans_index.end() && found->second == output)
        return;
    trans_index.emplace(trans_key(from, input), output);
    state_table[from].transition_table.push_back(transition{input, output});
}

unsigned add_prod(const unsigned *symbols, unsigned count)
{
    std::uint64_t h = prod_hash(symbols, count);
    auto range = prod_index.equal_range(h);
    for (auto it = range.first; it != range.second; ++it) {
        const prod &p = prod_table[it->second];
        if (p.count == count && equal_table(p.table, symbols, count))
            return it->second;
    }
    // The production keeps the caller's pointer, not a copy, so the symbol array must stay
    // allocated until the automaton is written.
    prod_table.push_back(prod{symbols, count});
    unsigned number = static_cast<unsigned>(prod_table.size() - 1);
    prod_index.emplace(h, number);
    return number;
}

// The state whose prefix is the prefix of state from followed by input;
// no_symbol if there is none.
static unsigned find_state(unsigned from, unsigned input)
{
    auto found = trans_index.find(trans_key(from, input));
    return found == trans_index.end() ? no_symbol : found->second;
}

void dfa_word(const conv *rule)
{
    unsigned from = 0;
    unsigned current = no_symbol;
    // Example: rules <a><b> -> X and then <a> -> Y give state 1 (prefix a) and state 2 (prefix a
    // b); state 2 gets production X and state 1 production Y. A later rule with the same input
    // replaces the earlier default output.
    for (unsigned k = 1; k <= rule->in_count; k++) {
        unsigned s = find_state(from, rule->in_table[k - 1]);
        if (s == no_symbol) {
            s = new_state();
            // A new state records the first k input symbols as its prefix.
            state_table[s].accept_table.assign(rule->in_table, rule->in_table + k);
        }
        add_transition(from, rule->in_table[k - 1], s);
        current = s;
        from = s;
    }
    // Reached only for a rule without input symbols, which would otherwise put an output on no
    // state.
    if (current == no_symbol)
        internal(21);
    state_table[current].def_output = add_prod(rule->out_table, rule->out_count);
}

void list_dfa_trans(unsigned s, const transition &t)
{
    const std::vector<unsigned> &prefix = state_table[s].accept_table;
    // Each line shows the prefix of the source state, the input symbol and the target state
    // number.
    list_table(prefix.data(), static_cast<unsigned>(prefix.size()));
    std::fprintf(list_file, " & <%s> -> %u\n", get_str(t.input), t.output);
}

static void list_dfa()
{
    for (unsigned s = 0; s < state_table.size(); s++) {
        std::fprintf(list_file, "State %u:\n", s);
        for (const transition &t : state_table[s].transition_table)
            list_dfa_trans(s, t);
        std::fputc('\n', list_file);
    }
}

// Refuses an automaton whose counts do not fit the 16-bit fields.
static void check_dfa_limits(unsigned name)
{
    // The sums are kept in unsigned long so they can exceed the limit before the test.
    unsigned long transitions = 0, symbols = 0;
    for (const state &s : state_table)
        transitions += s.transition_table.size();
    for (const prod &p : prod_table)
        symbols += p.count;
    const struct {
        unsigned long count;
        const char *what;
    } limits[] = {
        {state_table.size(), "states"},
        {prod_table.size(), "productions"},
        {symbols, "production symbols"},
        {transitions, "transitions"},
    };
    for (const auto &l : limits)
        if (l.count > max_u16_count)
            too_big(sift::format("%s in conversion table `%s'", l.what, get_str(name)));
}

long compute_dfa(const conv *head, unsigned name)
{
    reset_dfa();
    // State 0, the root with an empty prefix, must exist before the first rule is walked.
    new_state();
    for (const conv *rule = head; rule; rule = rule->next)
        dfa_word(rule);
    // The limits are tested before anything of this table is written.
    check_dfa_limits(name);
    if (debugging)
        list_dfa();
    long pos = write_dfa();
    // Clearing again frees the automaton before the next table is built.
    reset_dfa();
    return pos;
}

} // namespace siftcomp
