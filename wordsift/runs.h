// Runs of glyphs.
//
// Most of a page is words set as runs of set_char commands (bytes below 128)
// with nothing between them. Every glyph of a run after the first starts
// where the previous one ended, in the same font, so in a font whose spacing
// thresholds are all positive no spacing symbol comes before it. What the
// glyphs of such a run do, the text written, the configuration the cascade
// ends in and the distance moved, then depends only on the cascade's
// configuration, the font and the codes: it is remembered the first time and
// replayed with one look-up after that. The spacing before the first glyph
// is decided as for any glyph.
#pragma once

#include "dvi.h"
#include "fonts.h"
#include "memo.h"
#include "spacing.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr unsigned run_max = 16;        // glyphs in one entry (dvi_lookahead)
constexpr unsigned run_text_max = 32;   // bytes of text in one entry
constexpr std::uint8_t run_per_glyph = 0xFF;   // text_len of a run done glyph by glyph

struct alignas(64) run_entry {
    std::uint64_t codes[2];   // the codes in file order, zero beyond len
    std::uint32_t font_id;
    std::uint16_t config;
    std::uint8_t len;
    // Bytes in text, or run_per_glyph for a run whose text does not fit (or
    // has bracketed names): its glyphs go through the cascade one by one.
    std::uint8_t text_len;
    std::int32_t advance;     // the widths of the glyphs, added in 32 bits
    std::uint16_t next;       // the configuration afterwards
    unsigned char text[run_text_max];
};

// The entries lie one after another in the order they were made, so that
// the memory a document touches grows with the runs it has, not with the
// table's capacity. They are found through run_index, an open-addressing
// table of 32-bit words: 16 bits of the hash as a tag, then the entry's
// number + 1 (0 in a free slot). The tag spares a look at entries whose
// hash differs.
extern run_entry *run_entries;
extern std::uint32_t *run_index;
extern unsigned run_shift;
extern std::uint32_t run_mask;
// Whether runs are remembered: the texts are kept as bytes, which needs
// plain output (no page-number prefixes, no flush per line).
extern bool runs_enabled;

// Runs stop being remembered beyond this many; those already remembered are
// still used.
constexpr std::uint32_t run_entry_limit = 1u << 15;

// Empties the table (at the start of a document, after output_reset).
void runs_reset();
// How many runs the document has had remembered so far.
std::uint32_t runs_remembered();
// A run not in the table: its glyphs go through the cascade, and the run is
// remembered when the cascade already knows each step. p is its first code,
// len its length; dvi_ptr is moved past it.
void run_miss(const font *f, const unsigned char *p, unsigned len, std::uint64_t lo, std::uint64_t hi);
// The glyphs of a run one by one, without spacing between them.
void run_per_glyph_steps(const font *f, const unsigned char *p, unsigned len);

// The hash of a run: its top bits pick the first slot, bits 16 to 31 are
// the tag.
inline std::uint64_t run_hash(std::uint64_t lo, std::uint64_t hi, std::uint32_t font_id, std::uint32_t config,
                              unsigned len)
{
    std::uint64_t h = lo * 0x9E3779B97F4A7C15ull;
    h ^= hi * 0xC2B2AE3D27D4EB4Full;
    h ^= ((std::uint64_t(font_id) << 32) | (config << 8) | len) * 0x165667B19E3779F9ull;
    return h;
}

inline std::uint32_t run_tag(std::uint64_t h)
{
    return std::uint32_t(h) & 0xFFFF0000u;
}

// The bytes below position k (0 to 8) of a little-endian word.
inline std::uint64_t low_bytes(unsigned k)
{
    return k >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * k)) - 1;
}

// How many of the 16 bytes lo, hi (in file order) come before the first
// byte of 128 or more.
inline unsigned run_length(std::uint64_t lo, std::uint64_t hi)
{
#if defined(__SSE2__)
    __m128i v = _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
    return unsigned(__builtin_ctz(unsigned(_mm_movemask_epi8(v)) | 0x10000u));
#else
    std::uint64_t top_lo = lo & 0x8080808080808080ull, top_hi = hi & 0x8080808080808080ull;
    if (top_lo)
        return unsigned(__builtin_ctzll(top_lo)) / 8;
    if (top_hi)
        return 8 + unsigned(__builtin_ctzll(top_hi)) / 8;
    return 16;
#endif
}

// The set_char command c (below 128) just read, and the set_char commands
// right after it.
__attribute__((always_inline)) inline void dvi_glyph_run(unsigned c)
{
    font *f = cur_font;
    if (!runs_enabled || !f || !f->joins_quietly) {
        dvi_set_char(std::int32_t(c), 1);
        return;
    }
    spacing_before_glyph(f);

    const unsigned char *p = dvi_ptr - 1;
    std::uint64_t lo, hi;
    std::memcpy(&lo, p, 8);
    std::memcpy(&hi, p + 8, 8);
    unsigned len = run_length(lo, hi);
    unsigned avail = unsigned(dvi_end - p);
    if (len > avail)
        len = avail;
    lo &= low_bytes(len);
    hi &= len > 8 ? low_bytes(len - 8) : 0;

    std::uint32_t config = memo_config;
    std::uint64_t h = run_hash(lo, hi, f->id, config, len);
    std::uint32_t tag = run_tag(h);
    for (std::uint32_t i = std::uint32_t(h >> run_shift);; i = (i + 1) & run_mask) {
        std::uint32_t word = run_index[i];
        if (word == 0) {
            run_miss(f, p, len, lo, hi);
            break;
        }
        if ((word & 0xFFFF0000u) != tag)
            continue;
        const run_entry *e = &run_entries[(word & 0xFFFFu) - 1];
        if (e->codes[0] == lo && e->codes[1] == hi && e->font_id == f->id && e->config == config && e->len == len) {
            if (e->text_len == run_per_glyph) {
                dvi_ptr = p + len;
                run_per_glyph_steps(f, p, len);
                break;
            }
            memo_config = e->next;
            output_bytes<run_text_max>(e->text, e->text_len);
            position.h = dvi_add(position.h, e->advance);
            dvi_ptr = p + len;
            break;
        }
    }
    last_h = position.h;
    last_v = position.v;
    last_font = f;
}
