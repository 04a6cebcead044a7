/*
 * Writes the binary parameter file front to back, either to out_file or into the out_mem string,
 * through one write_bytes. A section whose size is unknown until its contents are written gets
 * zero placeholders. out_seek goes back to overwrite them once the positions are known, and
 * out_seek_end returns to the end. compute fixes the order: limits are checked, a header with zero
 * positions is written, then strings, fonts, layouts, outputs, letters and conversions follow, and
 * finally the header is rewritten from the positions gathered in mem_header. A count the 16-bit
 * fields cannot hold ends the run through refuse, which empties the output first.
 */
#include "writer.h"

#include "args.h"
#include "dfa.h"
#include "diag.h"
#include "strpool.h"
#include "wst_format.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace siftcomp {

using sift::hash_offsets;
using sift::hash_size;
using sift::max_u16_count;

file_positions mem_header;
std::string *out_mem;
// Write position inside out_mem. After a seek back it lies below the size, and write_bytes then
// overwrites the existing bytes instead of appending.
static std::size_t out_mem_pos;

// ---- the output stream ------------------------------------------------------

void write_bytes(const void *src, std::size_t n)
{
    if (out_mem) {
        // The buffer grows only when a write passes its end, so rewriting a placeholder keeps the
        // size unchanged.
        if (out_mem_pos + n > out_mem->size())
            out_mem->resize(out_mem_pos + n);
        std::memcpy(&(*out_mem)[out_mem_pos], src, n);
        out_mem_pos += n;
        return;
    }
    if (std::fwrite(src, 1, n, out_file) != n)
        error(2, "Cannot write to output file `%s'", out_fname);
}

void write_u16(unsigned n)
{
    unsigned char b[2];
    // Only the low 16 bits are stored, so every count must be checked before it is written
    // (check_limits, and the string pool as it grows).
    sift::put_u16(b, n & 0xFFFF);
    write_bytes(b, 2);
}

void write_u32(std::uint32_t n)
{
    unsigned char b[4];
    sift::put_u32(b, n);
    write_bytes(b, 4);
}

[[noreturn]] static void refuse(const std::string &msg);

// Current position; positions are 32-bit in the file.
static long out_tell()
{
    long pos = out_mem ? static_cast<long>(out_mem_pos) : std::ftell(out_file);
    if (pos > 0xFFFFFFFFL)
        refuse("Binary parameter file too large (its positions are 32-bit)");
    return pos;
}

static void out_seek(long pos)
{
    if (out_mem)
        out_mem_pos = static_cast<std::size_t>(pos);
    else
        std::fseek(out_file, pos, SEEK_SET);
}

static void out_seek_end()
{
    if (out_mem)
        out_mem_pos = out_mem->size();
    else
        std::fseek(out_file, 0, SEEK_END);
}

void write_pad()
{
    static const unsigned char zeros[4] = {0, 0, 0, 0};
    // Pads to the next multiple of four. At position 138, two zero bytes are written; at 140,
    // none.
    unsigned n = sift::pad_length(static_cast<unsigned long>(out_tell()));
    if (n)
        write_bytes(zeros, n);
}

// Empties the output, so that no file breaking the format stays behind, and
// ends the run with msg and exit code 3.
[[noreturn]] static void refuse(const std::string &msg)
{
    if (out_mem) {
        out_mem->clear();
        out_mem_pos = 0;
    } else if (out_file) {
        std::fflush(out_file);
        // Buffered bytes are flushed before the descriptor is truncated, so they cannot land in
        // the file after it has been emptied. The rewind makes later writes start at 0.
        if (ftruncate(fileno(out_file), 0) == 0)
            std::rewind(out_file);
    }
    error(3, "%s", msg.c_str());
}

void too_big(const std::string &what)
{
    refuse("Too many " + what + " (at most 65535 fit in a binary parameter file)");
}

// ---- limits -----------------------------------------------------------------

// Refuses, before anything is written, tables whose counts do not fit the
// format's 16-bit fields (the string pool refuses its own excess as it grows;
// automata are checked as they are built).
static void check_limits()
{
    const struct {
        const font_or_layout *head;
        const char *kind;
    } lists[] = {{font_head, "font"}, {layout_head, "layout"}};
    for (const auto &l : lists) {
        unsigned long entries = 0;
        for (const font_or_layout *p = l.head; p; p = p->next) {
            entries++;
            unsigned long size = 0;
            // A table's size is its number of symbols over all 256 codes. It must fit because
            // write_encoding writes it and each offset as 16-bit values.
            for (unsigned c = 0; c < 256; c++)
                size += p->encoding->lengths[c];
            if (size > max_u16_count)
                too_big(sift::format("symbols in %s table `%s'", l.kind, get_str(p->name)));
        }
        if (entries > max_u16_count)
            too_big(std::string(l.kind) + " tables");
    }
    unsigned long outputs = 0, conversions = 0;
    for (const output *p = output_head; p; p = p->next) {
        outputs++;
        if (p->count > max_u16_count)
            too_big(sift::format("entries in output table `%s'", get_str(p->name)));
    }
    if (outputs > max_u16_count)
        too_big("output tables");
    if (letter_count > max_u16_count)
        too_big("letters");
    for (const conversion *p = conversion_head; p; p = p->next)
        conversions++;
    if (conversions > max_u16_count)
        too_big("conversion tables");
}

// ---- sections ---------------------------------------------------------------

void write_header()
{
    write_bytes(sift::header, sizeof sift::header);
    write_u32(mem_header.pos_str);
    write_u32(mem_header.pos_conv);
    write_u32(mem_header.pos_font);
    write_u32(mem_header.pos_layout);
    write_u32(mem_header.pos_output);
    write_u32(mem_header.pos_letter);
}

void write_strings()
{
    // The position of the string section goes into the header that is rewritten at the end.
    mem_header.pos_str = static_cast<std::uint32_t>(out_tell());
    unsigned long total = 0;
    for (unsigned i = 0; i < str_pool_used; i++)
        total += str_length[i];
    write_u16(str_pool_used);
    write_u16(static_cast<unsigned>(total));
    unsigned long offset = 0;
    // Offsets are the running sums of the lengths, and total is written again as an end mark, so
    // string i spans offset[i] to offset[i+1]. For lengths 3 and 5 the fields are 2, 8, 0, 3, 8.
    for (unsigned i = 0; i < str_pool_used; i++) {
        write_u16(static_cast<unsigned>(offset));
        offset += str_length[i];
    }
    write_u16(static_cast<unsigned>(total));
    for (unsigned i = 0; i < str_pool_used; i++)
        write_bytes(str_pool[i], str_length[i]);
    write_pad();
}

long write_layouts(const font_or_layout *head)
{
    long result = out_tell();
    unsigned count = 0;
    for (const font_or_layout *p = head; p; p = p->next)
        count++;
    write_u16(count);
    for (const font_or_layout *p = head; p; p = p->next)
        write_u16(p->name);
    // Each entry has a 32-bit placeholder for its encoding's position, which is filled in once
    // every encoding has been written.
    long positions = out_tell();
    for (unsigned i = 0; i < count; i++)
        write_u32(0);
    write_pad();
    for (const font_or_layout *p = head; p; p = p->next)
        write_encoding(p->encoding);
    out_seek(positions);
    for (const font_or_layout *p = head; p; p = p->next)
        write_u32(static_cast<std::uint32_t>(p->encoding->pos));
    out_seek_end();
    return result;
}

void write_encoding(encoding *p)
{
    // A position of 0 means not yet written. Any real position lies after the header, so it is
    // never 0.
    if (p->pos != 0)
        return;
    p->pos = out_tell();
    unsigned chars = 256;
    // Trailing codes with no symbols are dropped. If only codes 0 to 65 have symbols, chars is 66;
    // an encoding with no symbols at all gives 0.
    while (chars > 0 && p->lengths[chars - 1] == 0)
        chars--;
    write_u16(chars);
    long offsets_pos = out_tell();
    // Placeholders for the size, one offset per code, and the size again as an end mark: chars + 2
    // fields.
    for (unsigned i = 0; i < chars + 2; i++)
        write_u16(0);
    std::vector<unsigned> offset(chars);
    unsigned size = 0;
    for (unsigned c = 0; c < chars; c++) {
        offset[c] = size;
        for (unsigned i = 0; i < p->lengths[c]; i++) {
            write_u16(p->symbols[c][i]);
            size++;
        }
    }
    write_pad();
    out_seek(offsets_pos);
    write_u16(size);
    for (unsigned c = 0; c < chars; c++)
        write_u16(offset[c]);
    write_u16(size);
    out_seek_end();
}

// Stable counting sort of n elements into the 257 buckets given by bucket_of:
// fills hash_offset (258 starts) and index (element numbers in bucket order).
template <typename Bucket>
static void bucket_sort(unsigned n, Bucket bucket_of, std::uint32_t *hash_offset,
                        std::vector<unsigned> &index)
{
    // Counts the elements per bucket. The prefix sums become each bucket's start, and the element
    // numbers are then placed in input order. Buckets 5, 2, 5 give starts 0 up to bucket 2, 1 for
    // buckets 3 to 5, 3 from bucket 6 on, and index 1, 0, 2.
    std::uint32_t hash_count[hash_size] = {};
    std::uint32_t hash_ptr[hash_size];
    for (unsigned i = 0; i < n; i++)
        hash_count[bucket_of(i)]++;
    std::uint32_t sum = 0;
    for (unsigned b = 0; b < hash_size; b++) {
        hash_offset[b] = sum;
        sum += hash_count[b];
    }
    hash_offset[hash_size] = n;
    // hash_ptr advances as elements are placed, while hash_offset keeps the starts that are
    // written out.
    std::memcpy(hash_ptr, hash_offset, sizeof hash_ptr);
    index.assign(n, 0);
    for (unsigned i = 0; i < n; i++)
        index[hash_ptr[bucket_of(i)]++] = i;
}

void write_outputs()
{
    mem_header.pos_output = static_cast<std::uint32_t>(out_tell());
    unsigned count = 0;
    // The placeholder takes the same 2 + 6n bytes as the count, n names and n positions that are
    // rewritten later, so nothing after it moves.
    write_u16(0);
    for (const output *p = output_head; p; p = p->next) {
        write_u16(0);
        write_u32(0);
        count++;
    }
    write_pad();
    for (output *p = output_head; p; p = p->next)
        write_output(p);
    out_seek(mem_header.pos_output);
    write_u16(count);
    for (const output *p = output_head; p; p = p->next)
        write_u16(p->name);
    for (const output *p = output_head; p; p = p->next)
        write_u32(static_cast<std::uint32_t>(p->pos));
    out_seek_end();
}

void write_output(output *p)
{
    std::uint32_t hash_offset[hash_offsets];
    std::vector<unsigned> index;
    // Entry i is the pair table[2i], table[2i+1], and it is bucketed by its first value.
    bucket_sort(p->count, [p](unsigned i) { return sift::output_bucket(p->table[2 * i]); }, hash_offset, index);
    p->pos = out_tell();
    write_u16(p->count);
    for (unsigned k = 0; k < p->count; k++) {
        write_u16(p->table[2 * index[k]]);
        write_u16(p->table[2 * index[k] + 1]);
    }
    // The bucket starts follow the pairs, so the entries of bucket b lie between start b and start
    // b + 1.
    for (unsigned b = 0; b < hash_offsets; b++)
        write_u16(hash_offset[b]);
}

void write_letters()
{
    mem_header.pos_letter = static_cast<std::uint32_t>(out_tell());
    write_u16(letter_count);
    for (unsigned i = 0; i < letter_count; i++)
        write_u16(letter_table[i]);
}

struct htrans {
    unsigned state, input, output;
};

long write_dfa()
{
    long result = out_tell();
    unsigned state_count = static_cast<unsigned>(state_table.size());
    unsigned prod_count = static_cast<unsigned>(prod_table.size());
    unsigned trans_total = 0, prod_size = 0;
    for (const state &s : state_table)
        trans_total += static_cast<unsigned>(s.transition_table.size());
    for (const prod &p : prod_table)
        prod_size += p.count;

    // Layout: four counts; production starts with an end mark; per-state transition starts with an
    // end mark; production symbols; the default outputs; the transitions in state order; then the
    // same transitions as state/input/output triples sorted into hash buckets, with their bucket
    // starts.
    write_u16(state_count);
    write_u16(prod_count);
    write_u16(prod_size);
    write_u16(trans_total);
    unsigned start = 0;
    for (const prod &p : prod_table) {
        write_u16(start);
        start += p.count;
    }
    write_u16(prod_size);
    start = 0;
    for (const state &s : state_table) {
        write_u16(start);
        start += static_cast<unsigned>(s.transition_table.size());
    }
    write_u16(trans_total);
    for (const prod &p : prod_table)
        for (unsigned i = 0; i < p.count; i++)
            write_u16(p.table[i]);
    for (const state &s : state_table)
        write_u16(s.def_output);
    for (const state &s : state_table)
        for (const transition &t : s.transition_table) {
            write_u16(t.input);
            write_u16(t.output);
        }

    std::vector<htrans> htrans_table;
    htrans_table.reserve(trans_total);
    for (unsigned s = 0; s < state_count; s++)
        for (const transition &t : state_table[s].transition_table)
            htrans_table.push_back(htrans{s, t.input, t.output});
    // The triples are collected independently of the counting loop above; any difference between
    // the two ends the run through internal.
    if (htrans_table.size() != trans_total)
        internal(90);

    std::uint32_t hash_offset[hash_offsets];
    std::vector<unsigned> index;
    bucket_sort(trans_total,
                [&htrans_table](unsigned i) { return sift::trans_bucket(htrans_table[i].state, htrans_table[i].input); },
                hash_offset, index);
    for (unsigned k = 0; k < trans_total; k++) {
        const htrans &h = htrans_table[index[k]];
        write_u16(h.state);
        write_u16(h.input);
        write_u16(h.output);
    }
    for (unsigned b = 0; b < hash_offsets; b++)
        write_u16(hash_offset[b]);
    return result;
}

// ---- the whole file ---------------------------------------------------------

void compute()
{
    // Runs before the first byte is written, so an oversized table never leaves a partial file
    // behind.
    check_limits();
    mem_header = file_positions{};
    out_mem_pos = 0;
    // Written with zero positions only to reserve its bytes; it is rewritten at offset 0 at the
    // end.
    write_header();
    write_strings();
    mem_header.pos_font = static_cast<std::uint32_t>(write_layouts(font_head));
    mem_header.pos_layout = static_cast<std::uint32_t>(write_layouts(layout_head));
    write_outputs();
    write_letters();

    mem_header.pos_conv = static_cast<std::uint32_t>(out_tell());
    unsigned count = 0;
    // A placeholder of the same size as the count, the names and the positions that are rewritten
    // after the automata.
    write_u16(0);
    for (const conversion *p = conversion_head; p; p = p->next) {
        write_u16(0);
        write_u32(0);
    }
    write_pad();
    for (conversion *p = conversion_head; p; p = p->next) {
        count++;
        if (verbose > 0)
            std::fprintf(stderr, "Computing <%s>...\n", get_str(p->name));
        // compute_dfa's result is stored for the entry and then written as its 32-bit position in
        // the list at pos_conv.
        p->pos = compute_dfa(p->head, p->name);
    }
    out_seek(mem_header.pos_conv);
    write_u16(count);
    for (const conversion *p = conversion_head; p; p = p->next)
        write_u16(p->name);
    for (const conversion *p = conversion_head; p; p = p->next)
        write_u32(static_cast<std::uint32_t>(p->pos));
    out_seek(0);
    write_header();
}

} // namespace siftcomp
