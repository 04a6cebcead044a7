/*
 * Remembers runs of glyphs and replays them. On a look-up that finds nothing, miss() either sends
 * the glyphs through the cascade one by one or builds an entry from the learnt step of each
 * glyph's symbols. Entries are appended to k_.entries and found through k_.index, which place_run
 * fills and size_index rebuilds at twice the size. Runs handed in through kept are swapped in at
 * construction and swapped back at destruction, so they carry over to the next document.
 */
#include "glyph_runs.h"

#include <utility>

namespace wordsift {

glyph_runs::glyph_runs(learnt_steps &steps, text_output &out, bool enabled, run_knowledge *kept)
    : steps_(steps), out_(out), enabled_(enabled), kept_(enabled ? kept : nullptr)
{
    // Disabled, k_ stays empty and kept_ is null, so the destructor hands nothing back.
    if (!enabled_)
        return;
    if (kept_ && kept_->entries) {
        std::swap(k_, *kept_);
        return;
    }
    k_.entries.reset(new run_entry[run_entry_limit]);
    // One bit for each 16-bit hash value: 1024 words of 64 bits are 65536 bits.
    k_.seen_once.assign(1024, 0);
    // With 4096 slots, shift is 64 - 12 = 52, so the hash's top 12 bits pick the first slot.
    size_index(4096);
}

glyph_runs::~glyph_runs()
{
    if (kept_)
        std::swap(k_, *kept_);
}

void glyph_runs::place_run(std::uint32_t number)
{
    const run_entry &e = k_.entries[number];
    std::uint64_t h = run_hash(e.codes[0], e.codes[1], e.font_id, e.config, e.len);
    std::uint32_t i = std::uint32_t(h >> k_.shift);
    while (k_.index[i] != 0)
        i = (i + 1) & k_.mask;
    // The entry's number is below run_entry_limit (2^15), so number + 1 fits in the low 16 bits
    // beside the tag.
    k_.index[i] = run_tag(h) | (number + 1);
}

void glyph_runs::size_index(std::uint32_t size)
{
    k_.index.assign(size, 0);
    k_.mask = size - 1;
    // size must be a power of two: 8192 gives mask 8191 and shift 51.
    k_.shift = 64 - unsigned(__builtin_ctz(size));
    for (std::uint32_t k = 0; k < k_.count; k++)
        place_run(k);
}

std::int32_t glyph_runs::glyph_by_glyph(const font &f, const glyph_run &r, std::int32_t h)
{
    for (unsigned k = 0; k < r.len; k++) {
        feed_glyph_symbols(steps_, f, r.codes[k]);
        h = dvi_add(h, f.width[r.codes[k]]);
    }
    return h;
}

std::int32_t glyph_runs::miss(const font &f, const glyph_run &r, std::int32_t h)
{
    std::uint32_t config = steps_.config();
    if (config == learnt_steps::off || k_.count >= run_entry_limit)
        return glyph_by_glyph(f, r, h);
    // Bits 20 to 35 of the hash pick the bit: seen 1000 is word 15, bit 40. A different run with
    // the same 16 bits counts as seen too.
    std::uint32_t seen = std::uint32_t(run_hash(r.lo, r.hi, f.id, config, r.len) >> 20) & 0xFFFFu;
    if (!(k_.seen_once[seen / 64] >> (seen % 64) & 1)) {
        k_.seen_once[seen / 64] |= std::uint64_t(1) << (seen % 64);
        return glyph_by_glyph(f, r, h);
    }

    // The run from the cascade's learnt steps, if it has them all.
    run_entry e;
    std::memset(static_cast<void *>(&e), 0, sizeof e);
    e.codes[0] = r.lo;
    e.codes[1] = r.hi;
    e.font_id = f.id;
    e.config = std::uint16_t(config);
    e.len = std::uint8_t(r.len);
    unsigned text_len = 0;
    std::int32_t advance = 0;
    // A long or overflowing step sets text_len to run_per_glyph, which ends the loop.
    for (unsigned k = 0; k < r.len && text_len != run_per_glyph; k++) {
        const glyph_symbols g = f.glyphs[r.codes[k]];
        advance = dvi_add(advance, f.width[r.codes[k]]);
        for (unsigned i = 0; i < g.count; i++) {
            const learnt_step *m = steps_.find(config, g.symbols[i]);
            if (!m) {
                // A step not learnt yet: the glyphs go through the cascade,
                // which learns it, and the run is remembered next time.
                return glyph_by_glyph(f, r, h);
            }
            // A step longer than 8 is a long step whose text is a list of symbols, not bytes; it,
            // or text beyond 32 bytes, makes the entry run_per_glyph so later look-ups go glyph by
            // glyph.
            if (m->len > 8 || text_len + m->len > run_text_max) {
                text_len = run_per_glyph;
                break;
            }
            std::memcpy(e.text + text_len, &m->text, m->len);
            text_len += m->len;
            // The next symbol's step is looked up from the configuration this one ends in.
            config = m->next;
        }
    }
    e.text_len = std::uint8_t(text_len);
    e.advance = advance;
    e.next = std::uint16_t(config);

    k_.entries[k_.count] = e;
    k_.count++;
    // The index stays at most half full: with 4096 slots the 2049th entry doubles it, and
    // size_index places every entry, the new one included.
    if (2 * k_.count > k_.mask + 1)
        size_index(2 * (k_.mask + 1));
    else
        place_run(k_.count - 1);

    // The cascade's configuration is still the one the run began in, so the glyphs go through it
    // as they are.
    if (text_len == run_per_glyph)
        return glyph_by_glyph(f, r, h);
    steps_.set_config(config);
    out_.plain_bytes<run_text_max>(e.text, text_len);
    return dvi_add(h, advance);
}

} // namespace wordsift
