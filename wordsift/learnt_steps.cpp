/*
 * Learns the cascade's transitions. A configuration is the word list the levels describe
 * themselves with, numbered through config_slots, and a step is keyed by configuration and symbol
 * in an open-addressing table. miss() feeds a symbol through the levels while the output records
 * what they write, numbers the configuration they end in and stores the step. The header's feed
 * replays steps without the levels, so sync restores them from the stored list before they are
 * used again. Past any limit, learning turns off and the levels do the work.
 */
#include "learnt_steps.h"

#include <cstring>
#include <utility>

namespace wordsift {

namespace {

// Learning stops (and the levels do all the work) beyond these sizes, so
// that a table whose configurations never repeat costs bounded memory: at
// most 2^18 slots of 16 bytes (filled to a quarter at most, so that a
// look-up mostly finds its entry in the first slot), 4 MB of configurations
// and 4 MB of symbol lists.
constexpr std::uint32_t config_limit = 0xFFFE;   // below off
constexpr std::uint32_t entry_limit = 1u << 16;
constexpr std::size_t config_word_limit = 1u << 20;
constexpr std::size_t symbol_limit = 1u << 20;
constexpr unsigned level_limit = 64;

std::uint32_t hash_words(const unsigned *w, std::size_t n)
{
    // The length seeds the hash, and each word is mixed in by xor, multiply and a shifted fold.
    std::uint32_t h = std::uint32_t(n) * 0x9E3779B1u;
    for (std::size_t i = 0; i < n; i++)
        h = (h ^ w[i]) * 0x01000193u + (h >> 15);
    return h;
}

} // namespace

learnt_steps::learnt_steps(cascade &levels, text_output &out, bool enabled, learnt_knowledge *kept)
    : levels_(levels), out_(out), kept_(enabled ? kept : nullptr)
{
    // Kept knowledge is taken over only when its step table has entries.
    if (kept_ && !kept_->table.empty()) {
        std::swap(k_, *kept_);
    } else {
        // The single 0 makes config_count() 0, and it is where configuration 0's words will start.
        k_.config_start.assign(1, 0);
        k_.config_slots.assign(1024, 0);
        // From an empty table, grow_table makes 1024 slots with shift 22.
        grow_table();
    }
    // The levels as created: configuration 0, whatever was learnt before.
    levels_.describe(description_);
    // Found if already known, or added as a new number, so the levels' starting state is always a
    // configuration even when learning is disabled.
    levels_config_ = config_ = number_of_description();
    if (!enabled)
        levels_config_ = config_ = off;
}

learnt_steps::~learnt_steps()
{
    if (kept_)
        std::swap(k_, *kept_);
}

void learnt_steps::place_config(std::uint32_t number)
{
    const unsigned *w = k_.config_words.data() + k_.config_start[number];
    std::size_t n = k_.config_start[number + 1] - k_.config_start[number];
    std::uint32_t mask = std::uint32_t(k_.config_slots.size() - 1);
    std::uint32_t i = hash_words(w, n) & mask;
    while (k_.config_slots[i] != 0)
        i = (i + 1) & mask;
    // Used only in a rebuild, where each configuration is distinct, so no comparison is needed.
    k_.config_slots[i] = number + 1;
}

// The number of the configuration in description_, made when new.
std::uint32_t learnt_steps::number_of_description()
{
    const unsigned *d = description_.data();
    std::size_t n = description_.size();
    std::uint32_t mask = std::uint32_t(k_.config_slots.size() - 1);
    std::uint32_t i = hash_words(d, n) & mask;
    for (; k_.config_slots[i] != 0; i = (i + 1) & mask) {
        std::uint32_t k = k_.config_slots[i] - 1;
        std::size_t start = k_.config_start[k];
        // A slot matches only when both the length and every word are equal.
        if (k_.config_start[k + 1] - start == n && std::memcmp(k_.config_words.data() + start, d, n * sizeof *d) == 0)
            return k;
    }
    std::uint32_t number = config_count();
    // The words go in before any rebuild, so that place_config can hash the new configuration as
    // well.
    k_.config_words.insert(k_.config_words.end(), description_.begin(), description_.end());
    k_.config_start.push_back(std::uint32_t(k_.config_words.size()));
    // config_slots stays at most half full: with 1024 slots, number 512 makes 2 * 513 = 1026 >
    // 1024, so the slots double to 2048 and all 513 configurations are placed again.
    if (2 * (number + 1) > k_.config_slots.size()) {
        k_.config_slots.assign(2 * k_.config_slots.size(), 0);
        for (std::uint32_t k = 0; k <= number; k++)
            place_config(k);
    } else {
        k_.config_slots[i] = number + 1;
    }
    return number;
}

void learnt_steps::place_entry(const learnt_step &e)
{
    std::uint32_t i = slot(e.key);
    while (k_.table[i].key != free_key)
        i = (i + 1) & k_.mask;
    k_.table[i] = e;
}

void learnt_steps::grow_table()
{
    std::vector<learnt_step> old;
    old.swap(k_.table);
    std::uint32_t size = old.empty() ? 1024 : std::uint32_t(2 * old.size());
    k_.table.assign(size, learnt_step{free_key, 0, 0, 0});
    k_.mask = size - 1;
    k_.shift = 32 - unsigned(__builtin_ctz(size));
    for (const learnt_step &e : old)
        if (e.key != free_key)
            place_entry(e);
}

void learnt_steps::sync()
{
    // The levels are restored only when table steps have moved config_ past them.
    if (config_ == levels_config_)
        return;
    levels_.restore(k_.config_words.data() + k_.config_start[config_]);
    levels_config_ = config_;
}

void learnt_steps::end_of_input()
{
    // The levels must match config_ before END flushes them.
    sync();
    levels_.end_of_input();
}

void learnt_steps::miss(unsigned n)
{
    // Learning off: nothing is looked up or recorded.
    if (config_ == off) {
        levels_.feed(n);
        return;
    }
    sync();
    std::uint32_t from = config_;
    // Recording captures what the output rules write for this symbol, so the step can replay it.
    out_.start_recording();
    levels_.feed(n);
    out_.stop_recording();
    const std::vector<unsigned> &recorded = out_.recorded_symbols();

    // The levels have just been fed, so they are current, and setting both configurations to off
    // means sync never restores them again. recorded.size() must stay below long_step so that the
    // count fits in len's low 15 bits.
    if (levels_.level_count() > level_limit || config_count() >= config_limit ||
        k_.config_words.size() >= config_word_limit || k_.entry_count >= entry_limit || recorded.size() >= long_step ||
        k_.long_symbols.size() + recorded.size() > symbol_limit) {
        // The levels are up to date; from here on they do all the work.
        config_ = levels_config_ = off;
        return;
    }
    levels_.describe(description_);
    std::uint32_t to = number_of_description();

    learnt_step e;
    e.key = (from << 16) | n;
    e.next = std::uint16_t(to);
    std::string &bytes = recorded_bytes_;
    // Up to 8 bytes are kept inline, zero-padded: "abc" is stored with len 3. Anything else keeps
    // the symbols, and their len always exceeds 8 because of the long_step bit.
    if (out_.plain() && out_.recorded_bytes(bytes) && bytes.size() <= 8) {
        unsigned char text[8] = {};
        std::memcpy(text, bytes.data(), bytes.size());
        std::memcpy(&e.text, text, 8);
        e.len = std::uint16_t(bytes.size());
    } else {
        e.len = std::uint16_t(long_step | recorded.size());
        e.text = k_.long_symbols.size();
        k_.long_symbols.insert(k_.long_symbols.end(), recorded.begin(), recorded.end());
    }
    // The step table stays at most a quarter full: 1024 slots hold 256 entries, and the 257th
    // doubles it.
    if (4 * (k_.entry_count + 1) > k_.mask + 1)
        grow_table();
    place_entry(e);
    k_.entry_count++;
    // The levels ran this step, so they and config_ agree.
    config_ = levels_config_ = to;
}

void learnt_steps::write_long(const learnt_step *e)
{
    const unsigned *symbols = k_.long_symbols.data() + e->text;
    // The low 15 bits of len give the count of symbols.
    unsigned count = e->len & ~unsigned(long_step);
    for (unsigned i = 0; i < count; i++)
        out_.symbol(symbols[i]);
}

} // namespace wordsift
