#include "memo.h"

#include "args.h"
#include "cascade.h"
#include "diag.h"
#include "loader.h"
#include "output.h"

#include <map>
#include <vector>

memo_entry *memo_table;
std::uint32_t memo_mask;
unsigned memo_shift;
std::uint32_t memo_config;

bool output_recording;
bool cascade_learning = true;

// Learning stops (and the levels do all the work) beyond these sizes, so
// that a table whose configurations never repeat costs bounded memory: the
// table then holds at most 2^19 slots of 16 bytes (filled to a quarter at
// most, so that a look-up mostly finds its entry in the first slot).
constexpr std::uint32_t memo_config_limit = 0xFFFE;   // below memo_off
constexpr std::uint32_t memo_entry_limit = 1u << 17;
constexpr std::uint32_t memo_symbol_limit = 1u << 20;
constexpr unsigned memo_level_limit = 64;

namespace {

// Each configuration as a list of numbers: the number of levels, then for
// each level whether it passes symbols on, its counters, its state and the
// symbols it holds.
std::vector<std::vector<unsigned>> configs;
std::map<std::vector<unsigned>, std::uint32_t> config_numbers;
// The configuration the levels are in (they lag behind memo_config after
// steps taken from the table).
std::uint32_t levels_config;
std::uint32_t entry_count;
// Symbol lists of entries whose text does not fit in 8 bytes, or that are
// written symbol by symbol (page-number prefixes, terminals).
std::vector<unsigned> long_symbols;
std::vector<unsigned> recorded;

std::vector<unsigned> describe_levels()
{
    std::vector<unsigned> d;
    d.push_back(unsigned(automatons));
    for (const automaton *ap = auto0; ap; ap = ap->next) {
        d.push_back(unsigned(ap->more_flag));
        d.push_back(ap->read);
        d.push_back(ap->ptr);
        d.push_back(ap->state);
        d.insert(d.end(), ap->input, ap->input + ap->read);
    }
    return d;
}

std::uint32_t number_of(std::vector<unsigned> &&d)
{
    auto found = config_numbers.find(d);
    if (found != config_numbers.end())
        return found->second;
    std::uint32_t number = std::uint32_t(configs.size());
    configs.push_back(d);
    config_numbers.emplace(std::move(d), number);
    return number;
}

void clear_table()
{
    xfree(memo_table);
    memo_table = nullptr;
    configs.clear();
    config_numbers.clear();
    long_symbols.clear();
    recorded.clear();
    entry_count = 0;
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
    for (std::uint32_t i = 0; i < old_size; i++) {
        if (old[i].key == memo_free_key)
            continue;
        std::uint32_t j = (old[i].key * 0x9E3779B1u) >> memo_shift;
        while (memo_table[j].key != memo_free_key)
            j = (j + 1) & memo_mask;
        memo_table[j] = old[i];
    }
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
    levels_config = memo_config = number_of(describe_levels());
    if (!cascade_learning)
        levels_config = memo_config = memo_off;
}

void memo_sync()
{
    if (memo_config == levels_config)
        return;
    const std::vector<unsigned> &d = configs[memo_config];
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

    if (automatons > int(memo_level_limit) || configs.size() >= memo_config_limit ||
        entry_count >= memo_entry_limit || recorded.size() >= memo_long ||
        long_symbols.size() + recorded.size() > memo_symbol_limit) {
        // The levels are up to date; from here on they do all the work.
        memo_config = levels_config = memo_off;
        return;
    }
    std::uint32_t to = number_of(describe_levels());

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
    std::uint32_t i = (e.key * 0x9E3779B1u) >> memo_shift;
    while (memo_table[i].key != memo_free_key)
        i = (i + 1) & memo_mask;
    memo_table[i] = e;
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
