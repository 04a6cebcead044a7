// Runs of glyphs.
//
// Most of a page is words set as runs of set_char commands (bytes below 128)
// with nothing between them. Every glyph of a run after the first starts
// where the previous one ended, in the same font, so in a font whose spacing
// thresholds are all positive no spacing symbol comes before it. What the
// glyphs of such a run do, the text written, the configuration the cascade
// ends in and the distance moved, then depends only on the cascade's
// configuration, the font and the codes: it is remembered the first time it
// comes again and replayed with one look-up after that. The spacing before
// the first glyph is decided as for any glyph.
#pragma once

#include "fonts.h"
#include "learnt_steps.h"
#include "output.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wordsift {

constexpr unsigned run_max = 16;        // glyphs in one entry
constexpr unsigned run_text_max = 32;   // bytes of text in one entry

// Runs stop being remembered beyond this many; those already remembered
// are still used.
constexpr std::uint32_t run_entry_limit = 1u << 15;

// The symbols of glyph code of font f go into the cascade.
__attribute__((always_inline)) inline void feed_glyph_symbols(learnt_steps &steps, const font &f, unsigned code)
{
    const glyph_symbols g = f.glyphs[code];
    if (g.count == 1) {
        steps.feed(g.symbols[0]);
    } else {
        for (unsigned i = 0; i < g.count; i++)
            steps.feed(g.symbols[i]);
    }
}

// 32-bit wrapping addition of DVI positions.
inline std::int32_t dvi_add(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The mask of the first k bytes (0 to 8) of a word read from memory in
// file order.
inline std::uint64_t low_bytes(unsigned k)
{
    if (k >= 8)
        return ~std::uint64_t(0);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return ~(~std::uint64_t(0) >> (8 * k));
#else
    return (std::uint64_t(1) << (8 * k)) - 1;
#endif
}

// How many of the 16 bytes from p come before the first byte of 128 or
// more.
inline unsigned run_length(const unsigned char *p)
{
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    return unsigned(__builtin_ctz(unsigned(_mm_movemask_epi8(v)) | 0x10000u));
#else
    unsigned k = 0;
    while (k < 16 && p[k] < 128)
        k++;
    return k;
#endif
}

// A run of glyphs as the reader hands it over: up to run_max codes below
// 128, and the same codes as two words in file order with zeros beyond the
// run (the key of the table).
struct glyph_run {
    const unsigned char *codes;
    unsigned len;
    std::uint64_t lo, hi;
};

// Whether run r holds code b (not 0).
inline bool run_holds(const glyph_run &r, unsigned char b)
{
#if defined(__SSE2__)
    // The 16 bytes from r.codes can be read (see run_length).
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r.codes));
    unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(b)))));
    return (hits & ((1u << r.len) - 1)) != 0;
#else
    // In the words (zero beyond the run's length): a zero byte of x sets
    // its high bit in (x - ones) & ~x.
    const std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    std::uint64_t x = r.lo ^ (ones * b), y = r.hi ^ (ones * b);
    return ((((x - ones) & ~x) | ((y - ones) & ~y)) & highs) != 0;
#endif
}

// The widths of run r's glyphs in font f, added in 32 bits. The words of
// the run are zero beyond its length, so that all eight bytes of a word can
// be added, and code 0's width taken off once for each byte beyond the run:
// a loop to the run's length would go a different number of times from one
// run to the next, a branch that the processor mostly mispredicts.
inline std::int32_t run_width(const font &f, const glyph_run &r)
{
    // Added as a tree: the eight look-ups do not wait for one another.
    auto word_width = [&f](std::uint64_t w) {
        auto at = [&f, w](unsigned k) { return std::uint32_t(f.width[(w >> (8 * k)) & 0xFF]); };
        return ((at(0) + at(1)) + (at(2) + at(3))) + ((at(4) + at(5)) + (at(6) + at(7)));
    };
    std::uint32_t sum = word_width(r.lo);
    unsigned bytes = 8;
    if (r.len > 8) {
        sum += word_width(r.hi);
        bytes = 16;
    }
    return static_cast<std::int32_t>(sum - (bytes - r.len) * std::uint32_t(f.width[0]));
}

// The hyphen's code in the text fonts.
constexpr unsigned char hyphen_code = '-';

// Clears the bytes of r's words beyond its length: the words, so made, are
// the run's key.
inline void clear_beyond_length(glyph_run &r)
{
    r.lo &= low_bytes(r.len);
    r.hi &= r.len > 8 ? low_bytes(r.len - 8) : 0;
}

constexpr std::uint8_t run_per_glyph = 0xFF;   // text_len of a run done glyph by glyph

struct alignas(64) run_entry {
    std::uint64_t codes[2];   // the codes in file order, zero beyond len
    std::uint32_t font_id;
    std::uint16_t config;
    std::uint8_t len;
    // Bytes in text, or run_per_glyph for a run whose text does not fit:
    // its glyphs go through the cascade one by one.
    std::uint8_t text_len;
    std::int32_t advance;     // the widths of the glyphs, added in 32 bits
    std::uint16_t next;       // the configuration afterwards
    unsigned char text[run_text_max];
};

// The runs remembered, kept from one document for the next together with
// the cascade's learnt steps (whose configurations they name) and the font
// numbers (see document_memory).
struct run_knowledge {
    // The entries lie one after another in the order they were made, so
    // that the memory a document touches grows with the runs it has, not
    // with the table's capacity (the allocation is left uninitialised, and
    // the system gives it pages as they are written). They are found
    // through index, an open-addressing table of 32-bit words: 16 bits of
    // the hash as a tag, then the entry's number + 1 (0 in a free slot).
    std::unique_ptr<run_entry[]> entries;
    std::vector<std::uint32_t> index;
    unsigned shift = 0;
    std::uint32_t mask = 0;
    std::uint32_t count = 0;
    // Runs seen once, by 16 bits of their hash (1024 words): a run is
    // remembered when it comes again, since many (rare words) never do, and
    // an entry that is never used costs more than it saves.
    std::vector<std::uint64_t> seen_once;
};

class glyph_runs {
public:
    // enabled: the text of runs is kept as bytes, which needs plain output
    // and learnt cascade steps. kept: the runs of earlier documents, taken
    // over and handed back when this one ends; null to start afresh.
    glyph_runs(learnt_steps &steps, text_output &out, bool enabled, run_knowledge *kept = nullptr);
    ~glyph_runs();
    glyph_runs(const glyph_runs &) = delete;
    glyph_runs &operator=(const glyph_runs &) = delete;

    bool enabled() const { return enabled_; }

    // The glyphs of run r in font f, set from h on; returns h after them.
    __attribute__((always_inline)) std::int32_t set(const font &f, const glyph_run &r, std::int32_t h)
    {
        std::uint32_t config = steps_.config();
        std::uint64_t hash = run_hash(r.lo, r.hi, f.id, config, r.len);
        std::uint32_t tag = run_tag(hash);
        for (std::uint32_t i = std::uint32_t(hash >> k_.shift);; i = (i + 1) & k_.mask) {
            std::uint32_t word = k_.index[i];
            if (word == 0)
                return miss(f, r, h);
            if ((word & 0xFFFF0000u) != tag)
                continue;
            const run_entry *e = &k_.entries[(word & 0xFFFFu) - 1];
            if (e->codes[0] == r.lo && e->codes[1] == r.hi && e->font_id == f.id && e->config == config &&
                e->len == r.len) {
                if (e->text_len == run_per_glyph)
                    return glyph_by_glyph(f, r, h);
                steps_.set_config(e->next);
                out_.plain_bytes<run_text_max>(e->text, e->text_len);
                return dvi_add(h, e->advance);
            }
        }
    }

    // How many runs the document has had remembered so far.
    std::uint32_t remembered() const { return k_.count; }

private:

    // The hash of a run: its top bits pick the first slot, bits 16 to 31
    // are the tag.
    static std::uint64_t run_hash(std::uint64_t lo, std::uint64_t hi, std::uint32_t font_id, std::uint32_t config,
                                  unsigned len)
    {
        std::uint64_t h = lo * 0x9E3779B97F4A7C15ull;
        h ^= hi * 0xC2B2AE3D27D4EB4Full;
        h ^= ((std::uint64_t(font_id) << 32) | (config << 8) | len) * 0x165667B19E3779F9ull;
        return h;
    }
    static std::uint32_t run_tag(std::uint64_t h) { return std::uint32_t(h) & 0xFFFF0000u; }

    std::int32_t miss(const font &f, const glyph_run &r, std::int32_t h);
    std::int32_t glyph_by_glyph(const font &f, const glyph_run &r, std::int32_t h);
    void place_run(std::uint32_t number);
    void size_index(std::uint32_t size);

    learnt_steps &steps_;
    text_output &out_;
    bool enabled_;
    run_knowledge *kept_;
    // The runs remembered: this document's own, or taken over from kept_.
    run_knowledge k_;
};

} // namespace wordsift
