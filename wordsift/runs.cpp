#include "runs.h"

#include "diag.h"
#include "memo.h"
#include "output.h"

#include <cstdlib>

run_entry *run_table;
unsigned run_shift;
std::uint32_t run_mask;
bool runs_enabled;

// Runs stop being remembered beyond this many (the table then has 2^16
// slots of 64 bytes); those already in it are still used.
constexpr std::uint32_t run_entry_limit = 1u << 15;
static std::uint32_t run_count;

static void grow_runs()
{
    // Slots a cache line each.
    std::uint32_t old_size = run_table ? run_mask + 1 : 0;
    std::uint32_t size = old_size ? 2 * old_size : 1024;
    run_entry *old = run_table;
    run_table = static_cast<run_entry *>(std::aligned_alloc(alignof(run_entry), size * sizeof(run_entry)));
    if (!run_table)
        error(4, "Out of memory");
    std::memset(static_cast<void *>(run_table), 0, size * sizeof(run_entry));
    run_mask = size - 1;
    run_shift = 64 - unsigned(__builtin_ctz(size));
    for (std::uint32_t i = 0; i < old_size; i++) {
        const run_entry &e = old[i];
        if (e.len == 0)
            continue;
        std::uint32_t j = run_slot(e.codes[0], e.codes[1], e.font_id, e.config, e.len);
        while (run_table[j].len != 0)
            j = (j + 1) & run_mask;
        run_table[j] = e;
    }
    std::free(old);
}

void runs_reset()
{
    std::free(run_table);
    run_table = nullptr;
    run_count = 0;
    grow_runs();
    runs_enabled = plain_output && cascade_learning;
}

void run_per_glyph_steps(const font *f, const unsigned char *p, unsigned len)
{
    for (unsigned k = 0; k < len; k++)
        glyph_symbols_and_move(f, p[k], 1);
}

void run_miss(const font *f, const unsigned char *p, unsigned len, std::uint64_t lo, std::uint64_t hi)
{
    dvi_ptr = p + len;
    if (memo_config == memo_off || run_count >= run_entry_limit) {
        run_per_glyph_steps(f, p, len);
        return;
    }

    // The run from the cascade's learnt steps, if it has them all.
    run_entry e;
    std::memset(static_cast<void *>(&e), 0, sizeof e);
    e.codes[0] = lo;
    e.codes[1] = hi;
    e.font_id = f->id;
    e.config = std::uint16_t(memo_config);
    e.len = std::uint8_t(len);
    std::uint32_t config = memo_config;
    unsigned text_len = 0;
    std::int32_t advance = 0;
    for (unsigned k = 0; k < len && text_len != run_per_glyph; k++) {
        const glyph_symbols g = f->glyphs[p[k]];
        advance = dvi_add(advance, f->width[p[k]]);
        for (unsigned i = 0; i < g.count; i++) {
            const memo_entry *m = memo_find(config, g.symbols[i]);
            if (!m) {
                // A step not learnt yet: the glyphs go through the cascade,
                // which learns it, and the run is remembered next time.
                run_per_glyph_steps(f, p, len);
                return;
            }
            if (m->len > 8 || text_len + m->len > run_text_max) {
                text_len = run_per_glyph;
                break;
            }
            std::memcpy(e.text + text_len, &m->text, m->len);
            text_len += m->len;
            config = m->next;
        }
    }
    e.text_len = std::uint8_t(text_len);
    e.advance = advance;
    e.next = std::uint16_t(config);

    if (2 * (run_count + 1) > run_mask + 1)
        grow_runs();
    std::uint32_t j = run_slot(lo, hi, e.font_id, e.config, len);
    while (run_table[j].len != 0)
        j = (j + 1) & run_mask;
    run_table[j] = e;
    run_count++;

    if (text_len == run_per_glyph) {
        run_per_glyph_steps(f, p, len);
        return;
    }
    memo_config = config;
    run_put_text(e.text, text_len);
    position.h = dvi_add(position.h, advance);
}
