#include "runs.h"

#include "diag.h"
#include "memo.h"
#include "output.h"

#include <cstdlib>
#include <sys/mman.h>

run_entry *run_entries;
std::uint32_t *run_index;
unsigned run_shift;
std::uint32_t run_mask;
bool runs_enabled;

// The entries' memory (2 MB) is mapped once and taken by the system page by
// page as entries are made.
constexpr std::size_t run_entries_size = run_entry_limit * sizeof(run_entry);
static std::uint32_t run_count;
// Runs seen once, by 16 bits of their hash: a run is remembered when it
// comes again, since many (rare words) never do, and an entry that is never
// used costs more than it saves.
static std::uint64_t seen_once[1024];

static void place_run(std::uint32_t number)
{
    const run_entry &e = run_entries[number];
    std::uint64_t h = run_hash(e.codes[0], e.codes[1], e.font_id, e.config, e.len);
    std::uint32_t i = std::uint32_t(h >> run_shift);
    while (run_index[i] != 0)
        i = (i + 1) & run_mask;
    run_index[i] = run_tag(h) | (number + 1);
}

static void size_index(std::uint32_t size)
{
    xfree(run_index);
    run_index = xalloc<std::uint32_t>(size);
    std::memset(run_index, 0, size * sizeof *run_index);
    run_mask = size - 1;
    run_shift = 64 - unsigned(__builtin_ctz(size));
    for (std::uint32_t k = 0; k < run_count; k++)
        place_run(k);
}

void runs_reset()
{
    if (!run_entries) {
        void *block = mmap(nullptr, run_entries_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            error(4, "Out of memory");
        run_entries = static_cast<run_entry *>(block);
    } else if (run_count) {
        // Hands the pages back, so that the next document starts as small.
        madvise(run_entries, run_entries_size, MADV_DONTNEED);
    }
    run_count = 0;
    std::memset(seen_once, 0, sizeof seen_once);
    size_index(4096);
    runs_enabled = plain_output && cascade_learning;
}

std::uint32_t runs_remembered()
{
    return run_count;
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
    std::uint32_t seen = std::uint32_t(run_hash(lo, hi, f->id, memo_config, len) >> 20) & 0xFFFFu;
    if (!(seen_once[seen / 64] >> (seen % 64) & 1)) {
        seen_once[seen / 64] |= std::uint64_t(1) << (seen % 64);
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

    run_entries[run_count] = e;
    run_count++;
    if (2 * run_count > run_mask + 1)
        size_index(2 * (run_mask + 1));
    else
        place_run(run_count - 1);

    if (text_len == run_per_glyph) {
        run_per_glyph_steps(f, p, len);
        return;
    }
    memo_config = config;
    output_bytes<run_text_max>(e.text, text_len);
    position.h = dvi_add(position.h, advance);
}
