// The cascade's own transition table, learnt while it runs.
//
// What the cascade does with a symbol depends only on the symbol and on what
// its levels hold: each level's state, buffer and whether it passes symbols
// on, and how many levels there are. Call that the configuration. The first
// time a symbol arrives in a configuration the levels do the work as usual,
// and what the output rules wrote and the configuration the levels ended in
// are remembered; after that the same symbol in the same configuration
// costs one look-up and a copy of the text. Real documents meet some
// hundreds of configurations, so nearly every symbol is such a repeat.
//
// The levels themselves are brought up to date only when they are needed
// again: for a symbol not seen before in its configuration, and at the end
// of the document.
#pragma once

#include "cascade.h"
#include "output.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wordsift {

struct learnt_step {
    std::uint32_t key;    // configuration << 16 | symbol; free_key if free
    std::uint16_t next;   // the configuration afterwards
    // Up to 8 bytes of text in text (with plain output), else long_step
    // plus the number of symbols written, which are kept in a list of
    // symbols from position text on and written again through the output
    // rules.
    std::uint16_t len;
    std::uint64_t text;
};

// What the cascade has learnt, kept from one document for the next: valid
// only for documents converted with the same tables and options.
struct learnt_knowledge {
    // The steps, in an open-addressing table.
    std::vector<learnt_step> table;
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t entry_count = 0;
    // Each configuration as the levels describe themselves. The lists lie
    // one after another in config_words; configuration k is
    // config_words[config_start[k]] up to config_words[config_start[k + 1]].
    std::vector<unsigned> config_words;
    std::vector<std::uint32_t> config_start;
    // Configuration numbers by the hash of their lists (number + 1; 0 is free).
    std::vector<std::uint32_t> config_slots;
    // Symbol lists of long steps.
    std::vector<unsigned> long_symbols;
};

class learnt_steps {
public:
    static constexpr std::uint32_t free_key = 0xFFFFFFFFu;
    static constexpr std::uint16_t long_step = 0x8000;
    // A configuration without entries, standing for "learning is off": not
    // asked for, or stopped at the limits of the tables (a conversion table
    // whose configurations do not repeat).
    static constexpr std::uint32_t off = 0xFFFF;

    // enabled: whether steps are learnt at all; off, every symbol goes
    // through the levels. kept: what earlier documents (with the same
    // tables and options) learnt, taken over for this one and handed back,
    // grown, when it ends; null to start afresh.
    learnt_steps(cascade &levels, text_output &out, bool enabled, learnt_knowledge *kept = nullptr);
    ~learnt_steps();
    learnt_steps(const learnt_steps &) = delete;
    learnt_steps &operator=(const learnt_steps &) = delete;

    // Feeds symbol n into the cascade.
    __attribute__((always_inline)) void feed(unsigned n)
    {
        const learnt_step *e = find(config_, n);
        if (!e) {
            miss(n);
            return;
        }
        config_ = e->next;
        if (e->len <= 8)
            out_.plain_bytes<8>(reinterpret_cast<const unsigned char *>(&e->text), e->len);
        else
            write_long(e);
    }

    // Brings the levels up to date and flushes them with END.
    void end_of_input();

    // The configuration the cascade is in, and the step of symbol n from
    // configuration config (null when not learnt). A caller that replays
    // steps itself sets the configuration they end in.
    std::uint32_t config() const { return config_; }
    void set_config(std::uint32_t config) { config_ = config; }
    __attribute__((always_inline)) const learnt_step *find(std::uint32_t config, unsigned n) const
    {
        std::uint32_t key = (config << 16) | n;
        for (std::uint32_t i = slot(key);; i = (i + 1) & k_.mask) {
            const learnt_step *e = &k_.table[i];
            if (e->key == key)
                return e;
            if (e->key == free_key)
                return nullptr;
        }
    }

    // The levels there are (after end_of_input: at the end).
    unsigned level_count() const { return levels_.level_count(); }

private:
    std::uint32_t slot(std::uint32_t key) const { return (key * 0x9E3779B1u) >> k_.shift; }
    void miss(unsigned n);
    void write_long(const learnt_step *e);
    void sync();
    std::uint32_t config_count() const { return std::uint32_t(k_.config_start.size() - 1); }
    void place_config(std::uint32_t number);
    std::uint32_t number_of_description();
    void place_entry(const learnt_step &e);
    void grow_table();

    cascade &levels_;
    text_output &out_;
    learnt_knowledge *kept_;
    // What has been learnt: this document's own, or taken over from kept_.
    learnt_knowledge k_;
    std::uint32_t config_ = off;
    // The configuration the levels are in (they lag behind config_ after
    // steps taken from the table).
    std::uint32_t levels_config_ = off;
    std::vector<unsigned> description_;
    std::string recorded_bytes_;
};

} // namespace wordsift
