#include "memo.h"

#include "args.h"
#include "cascade.h"
#include "diag.h"
#include "loader.h"
#include "output.h"

#include <vector>

memo_entry *memo_table;
std::uint32_t memo_mask;
unsigned memo_shift;
std::uint32_t memo_config;

bool output_recording;
bool cascade_learning = true;

// Learning stops (and the levels do all the work) beyond these sizes, so
// that a table whose configurations never repeat costs bounded memory: at
// most 2^18 slots of 16 bytes (filled to a quarter at most, so that a
// look-up mostly finds its entry in the first slot), 4 MB of configurations
// and 4 MB of symbol lists.
constexpr std::uint32_t memo_config_limit = 0xFFFE;   // below memo_off
constexpr std::uint32_t memo_entry_limit = 1u << 16;
constexpr std::size_t memo_config_words = 1u << 20;
constexpr std::size_t memo_symbol_limit = 1u << 20;
constexpr unsigned memo_level_limit = 64;

namespace {

// Each configuration as a list of numbers: the number of levels, then for
// each level whether it passes symbols on, its counters, its state and the
// symbols it holds. The lists lie one after another in config_words;
// configuration k is config_words[config_start[k]] up to
// config_words[config_start[k + 1]].
std::vector<unsigned> config_words;
std::vector<std::uint32_t> config_start;
// Configuration numbers by the hash of their lists (number + 1; 0 is free).
std::vector<std::uint32_t> config_slots;
std::vector<unsigned> description;
// The configuration the levels are in (they lag behind memo_config after
// steps taken from the table).
std::uint32_t levels_config;
std::uint32_t entry_count;
// Symbol lists of entries whose text does not fit in 8 bytes, or that are
// written symbol by symbol (page-number prefixes, terminals).
std::vector<unsigned> long_symbols;
std::vector<unsigned> recorded;

std::uint32_t config_count()
{
    return std::uint32_t(config_start.size() - 1);
}

// The levels as a list, in description.
void describe_levels()
{
    description.clear();
    description.push_back(unsigned(automatons));
    for (const automaton *ap = auto0; ap; ap = ap->next) {
        description.push_back(unsigned(ap->more_flag));
        description.push_back(ap->read);
        description.push_back(ap->ptr);
        description.push_back(ap->state);
        description.insert(description.end(), ap->input, ap->input + ap->read);
    }
}

std::uint32_t hash_words(const unsigned *w, std::size_t n)
{
    std::uint32_t h = std::uint32_t(n) * 0x9E3779B1u;
    for (std::size_t i = 0; i < n; i++)
        h = (h ^ w[i]) * 0x01000193u + (h >> 15);
    return h;
}

void place_config(std::uint32_t number)
{
    const unsigned *w = config_words.data() + config_start[number];
    std::size_t n = config_start[number + 1] - config_start[number];
    std::uint32_t mask = std::uint32_t(config_slots.size() - 1);
    std::uint32_t i = hash_words(w, n) & mask;
    while (config_slots[i] != 0)
        i = (i + 1) & mask;
    config_slots[i] = number + 1;
}

// The number of the configuration in description, made when new.
std::uint32_t number_of_description()
{
    const unsigned *d = description.data();
    std::size_t n = description.size();
    std::uint32_t mask = std::uint32_t(config_slots.size() - 1);
    std::uint32_t i = hash_words(d, n) & mask;
    for (; config_slots[i] != 0; i = (i + 1) & mask) {
        std::uint32_t k = config_slots[i] - 1;
        std::size_t start = config_start[k];
        if (config_start[k + 1] - start == n && std::memcmp(config_words.data() + start, d, n * sizeof *d) == 0)
            return k;
    }
    std::uint32_t number = config_count();
    config_words.insert(config_words.end(), description.begin(), description.end());
    config_start.push_back(std::uint32_t(config_words.size()));
    if (2 * (number + 1) > config_slots.size()) {
        config_slots.assign(2 * config_slots.size(), 0);
        for (std::uint32_t k = 0; k <= number; k++)
            place_config(k);
    } else {
        config_slots[i] = number + 1;
    }
    return number;
}

void clear_table()
{
    xfree(memo_table);
    memo_table = nullptr;
    config_words.clear();
    config_start.assign(1, 0);
    config_slots.assign(1024, 0);
    long_symbols.clear();
    recorded.clear();
    entry_count = 0;
}

void place_entry(const memo_entry &e)
{
    std::uint32_t i = memo_slot(e.key);
    while (memo_table[i].key != memo_free_key)
        i = (i + 1) & memo_mask;
    memo_table[i] = e;
}

void grow_table()
{
    std::uint32_t old_size = memo_table ? memo_mask + 1 : 0;
    std::uint32_t size = old_size ? 2 * old_size : 1024;
    memo_entry *old = memo_table;
    memo_table = xalloc<memo_entry>(size);
    for (std::uint32_t i = 0; i < size; i++)
        memo_table[i] = memo_entry{memo_free_key, 0, 0, 0};
    memo_mask = size - 1;
    memo_shift = 32 - unsigned(__builtin_ctz(size));
    for (std::uint32_t i = 0; i < old_size; i++)
        if (old[i].key != memo_free_key)
            place_entry(old[i]);
    xfree(old);
}

// Whether the text of the symbols, as output would write it with plain
// output, fits in the 8 bytes of an entry; if so it is put there.
bool plain_text(const std::vector<unsigned> &symbols, std::uint64_t &text, unsigned &len)
{
    unsigned char bytes[8] = {};
    len = 0;
    for (unsigned n : symbols) {
        if (n == no_symbol)
            continue;
        unsigned t = n < str_count ? symbol_text[n] : no_symbol;
        if (t == no_symbol) {
            if (omit_unprintable)
                continue;
            return false;   // a bracketed name: written by output
        }
        if (len + str_length[t] > 8)
            return false;
        std::memcpy(bytes + len, str_pool[t], str_length[t]);
        len += str_length[t];
    }
    std::memcpy(&text, bytes, 8);
    return true;
}

} // namespace

void output_record(unsigned n)
{
    if (n != no_symbol)
        recorded.push_back(n);
}

void memo_reset()
{
    output_recording = false;
    clear_table();
    grow_table();
    describe_levels();
    levels_config = memo_config = number_of_description();
    if (!cascade_learning)
        levels_config = memo_config = memo_off;
}

void memo_sync()
{
    if (memo_config == levels_config)
        return;
    const unsigned *d = config_words.data() + config_start[memo_config];
    unsigned count = d[0];
    std::size_t k = 1;
    automaton **link = &auto0;
    for (unsigned level = 0; level < count; level++) {
        if (!*link)
            *link = create_automaton(level);
        automaton *ap = *link;
        ap->more_flag = int(d[k++]);
        ap->read = d[k++];
        ap->ptr = d[k++];
        ap->state = d[k++];
        std::memcpy(ap->input, &d[k], ap->read * sizeof ap->input[0]);
        k += ap->read;
        link = &ap->next;
    }
    // Levels are never taken away while a document runs, so the levels
    // cannot be more than the configuration has; should they be, the extra
    // ones go.
    while (*link) {
        automaton *extra = *link;
        *link = extra->next;
        xfree(extra);
    }
    automatons = int(count);
    levels_config = memo_config;
}

void memo_miss(unsigned n)
{
    if (memo_config == memo_off) {
        cascade_feed(n);
        return;
    }
    memo_sync();
    std::uint32_t from = memo_config;
    recorded.clear();
    output_recording = true;
    cascade_feed(n);
    output_recording = false;

    if (automatons > int(memo_level_limit) || config_count() >= memo_config_limit ||
        config_words.size() >= memo_config_words || entry_count >= memo_entry_limit ||
        recorded.size() >= memo_long || long_symbols.size() + recorded.size() > memo_symbol_limit) {
        // The levels are up to date; from here on they do all the work.
        memo_config = levels_config = memo_off;
        return;
    }
    describe_levels();
    std::uint32_t to = number_of_description();

    memo_entry e;
    e.key = (from << 16) | n;
    e.next = std::uint16_t(to);
    unsigned len = 0;
    if (plain_output && plain_text(recorded, e.text, len)) {
        e.len = std::uint16_t(len);
    } else {
        e.len = std::uint16_t(memo_long | recorded.size());
        e.text = long_symbols.size();
        long_symbols.insert(long_symbols.end(), recorded.begin(), recorded.end());
    }
    if (4 * (entry_count + 1) > memo_mask + 1)
        grow_table();
    place_entry(e);
    entry_count++;
    memo_config = levels_config = to;
}

void memo_write(const memo_entry *e)
{
    const unsigned *symbols = long_symbols.data() + e->text;
    unsigned count = e->len & ~unsigned(memo_long);
    for (unsigned i = 0; i < count; i++)
        output(symbols[i]);
}
