// The cascade's own transition table, learnt while it runs.
//
// What the cascade does with a symbol depends only on the symbol and on what
// its levels hold: each level's state, buffer and whether it passes symbols
// on, and how many levels there are. Call that the configuration. The first
// time a symbol arrives in a configuration the levels do the work as usual,
// and the symbols that came out and the configuration they ended in are
// remembered; after that the same symbol in the same configuration costs one
// look-up and a copy of the text. Real documents meet some hundreds of
// configurations, so nearly every symbol is such a repeat.
//
// The levels themselves are brought up to date only when they are needed
// again: for a symbol not seen before in its configuration, and at the end of
// the document.
#pragma once

#include "args.h"
#include "output.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

struct memo_entry {
    std::uint32_t key;    // configuration << 16 | symbol; memo_free_key if free
    std::uint16_t next;   // the configuration afterwards
    // Up to 8 bytes of text in text (with plain output), else memo_long plus
    // the number of symbols written, which are kept in a list of symbols
    // from position text on.
    std::uint16_t len;
    std::uint64_t text;
};
constexpr std::uint32_t memo_free_key = 0xFFFFFFFFu;
constexpr std::uint16_t memo_long = 0x8000;

extern memo_entry *memo_table;
extern std::uint32_t memo_mask;
extern unsigned memo_shift;
// The configuration the cascade is in. memo_off, a configuration without
// entries, stands for "learning is off": not asked for, or stopped at the
// limits of the tables (a conversion table whose configurations do not
// repeat).
extern std::uint32_t memo_config;
constexpr std::uint32_t memo_off = 0xFFFF;

// Whether the cascade learns its steps (and runs of glyphs are remembered).
// Always on in the program; off, every symbol goes through the levels, which
// the tests use as the reference the learnt steps must agree with.
extern bool cascade_learning;

// Empties the table and takes the levels as created by cascade_reset as the
// first configuration.
void memo_reset();
// A symbol not seen in the current configuration: the levels process it.
void memo_miss(unsigned n);
// Writes the text of an entry that does not fit the short path.
void memo_write(const memo_entry *e);
// Brings the levels up to the current configuration.
void memo_sync();

// The first slot to probe for a key: the top bits of a multiplicative hash.
inline std::uint32_t memo_slot(std::uint32_t key)
{
    return (key * 0x9E3779B1u) >> memo_shift;
}

// The entry of symbol n in configuration config, or null.
__attribute__((always_inline)) inline const memo_entry *memo_find(std::uint32_t config, unsigned n)
{
    std::uint32_t key = (config << 16) | n;
    for (std::uint32_t i = memo_slot(key);; i = (i + 1) & memo_mask) {
        const memo_entry *e = &memo_table[i];
        if (e->key == key)
            return e;
        if (e->key == memo_free_key)
            return nullptr;
    }
}

// Feeds symbol n into the first level of the cascade.
__attribute__((always_inline)) inline void convert_code(unsigned n)
{
    const memo_entry *e = memo_find(memo_config, n);
    if (!e) {
        memo_miss(n);
        return;
    }
    memo_config = e->next;
    if (e->len <= 8)
        output_bytes<8>(reinterpret_cast<const unsigned char *>(&e->text), e->len);
    else
        memo_write(e);
}
