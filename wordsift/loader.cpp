#include "loader.h"

#include "args.h"
#include "diag.h"
#include "wst_format.h"

#include "paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

unsigned str_count;
const unsigned char **str_pool;
unsigned *str_length;
static unsigned char *str_text;

unsigned output_count;
unsigned *output_table;
unsigned output_hash[258];
unsigned *symbol_text;

prod *prod_table;
transition *trans_table;
unsigned *def_table;
unsigned dfa_hash[258];
static unsigned *prod_symbols;
transition_slot *trans_index;
unsigned *start_trans;
std::uint64_t *state_filter;
unsigned *state_trans;
std::uint16_t *trans_input;
std::uint16_t *trans_output;
std::uint32_t trans_index_mask;
unsigned trans_index_shift;

unsigned char *letters_table;

font_or_layout *font_table;
unsigned font_count;
font_or_layout *layout_table;
unsigned layout_count;

static std::FILE *dat_file;

// The parameter file is read whole into memory (it is small) and the
// sections are taken from there; a read or a seek past its end fails like a
// short read of the file would.
static unsigned char *dat_data;
static std::size_t dat_size;
static std::size_t dat_pos;

// Encoding records loaded so far, by file position. Directory entries that
// point to one record share its loaded copy, so that a small file cannot
// make the loader copy a large record once for each of thousands of
// entries. Records the compiler writes never overlap, so all the symbols
// loaded fit in the file; more than that means overlapping records, which
// could again multiply the memory a small file asks for.
static std::map<std::uint32_t, encoding *> loaded_encodings;
static std::size_t loaded_symbols;

static void read_whole_file()
{
    std::size_t capacity = 1 << 18;
    dat_data = xalloc<unsigned char>(capacity);
    dat_size = 0;
    dat_pos = 0;
    for (;;) {
        if (dat_size == capacity) {
            unsigned char *bigger = xalloc<unsigned char>(2 * capacity);
            std::memcpy(bigger, dat_data, dat_size);
            xfree(dat_data);
            dat_data = bigger;
            capacity *= 2;
        }
        std::size_t got = std::fread(dat_data + dat_size, 1, capacity - dat_size, dat_file);
        dat_size += got;
        if (got == 0)
            break;
    }
}

// ---- reading primitives ----

static void read_bytes(void *dst, std::size_t n)
{
    if (n == 0)
        return;
    if (dat_pos > dat_size || dat_size - dat_pos < n)
        error(2, "Cannot read from input file `%s'", dat_fname);
    std::memcpy(dst, dat_data + dat_pos, n);
    dat_pos += n;
}

static inline unsigned read_u16()
{
    if (dat_pos > dat_size || dat_size - dat_pos < 2)
        error(2, "Cannot read from input file `%s'", dat_fname);
    unsigned v = get_u16(dat_data + dat_pos);
    dat_pos += 2;
    return v;
}

static std::uint32_t read_u32()
{
    unsigned char b[4];
    read_bytes(b, 4);
    return get_u32(b);
}

// Ends the run as a short read does when the file does not hold n values of
// width bytes from the current position. Called before an array for them is
// allocated, so that no array is sized by a count that the file cannot back.
static void require(std::size_t n, std::size_t width)
{
    if (dat_pos > dat_size || (dat_size - dat_pos) / width < n)
        error(2, "Cannot read from input file `%s'", dat_fname);
}

// n values of 16 bits into a fresh array.
static unsigned *read_u16_array(std::size_t n)
{
    require(n, 2);
    unsigned *a = xalloc<unsigned>(n);
    const unsigned char *p = dat_data + dat_pos;
    for (std::size_t i = 0; i < n; i++)
        a[i] = get_u16(p + 2 * i);
    dat_pos += 2 * n;
    return a;
}

// n values of 16 bits into a temporary list (freed however the load ends).
static std::vector<unsigned> read_u16_list(std::size_t n)
{
    require(n, 2);
    std::vector<unsigned> a(n);
    const unsigned char *p = dat_data + dat_pos;
    for (std::size_t i = 0; i < n; i++)
        a[i] = get_u16(p + 2 * i);
    dat_pos += 2 * n;
    return a;
}

static void skip_u16(std::size_t n)
{
    require(n, 2);
    dat_pos += 2 * n;
}

static void seek(std::uint32_t pos)
{
    // A position past the end shows up as a short read.
    dat_pos = pos;
}

// ---- consistency of what the file says ----

[[noreturn]] static void damaged(const char *what)
{
    error(2, "Invalid parameter file `%s' (%s)", dat_fname, what);
}

// A start table begins with 0, never decreases and ends with its total.
static bool valid_starts(const unsigned *starts, std::size_t n, unsigned total)
{
    if (starts[0] != 0 || starts[n - 1] != total)
        return false;
    for (std::size_t i = 1; i < n; i++)
        if (starts[i] < starts[i - 1])
            return false;
    return true;
}

static bool valid_strings(const unsigned *symbols, std::size_t n)
{
    for (std::size_t i = 0; i < n; i++)
        if (symbols[i] >= str_count)
            return false;
    return true;
}

// ---- freeing an earlier load ----

static void free_encodings()
{
    for (const auto &loaded : loaded_encodings) {
        xfree(loaded.second->block);
        xfree(loaded.second);
    }
    loaded_encodings.clear();
    loaded_symbols = 0;
}

static void free_tables()
{
    xfree(dat_data);   // left by a load that ended early
    dat_data = nullptr;
    xfree(str_pool);
    xfree(str_length);
    xfree(str_text);
    xfree(output_table);
    xfree(symbol_text);
    xfree(trans_index);
    xfree(start_trans);
    xfree(state_filter);
    xfree(state_trans);
    xfree(trans_input);
    xfree(trans_output);
    xfree(prod_table);
    xfree(trans_table);
    xfree(def_table);
    xfree(prod_symbols);
    xfree(letters_table);
    free_encodings();
    xfree(font_table);
    xfree(layout_table);
    str_pool = nullptr;
    str_length = nullptr;
    str_text = nullptr;
    output_table = nullptr;
    symbol_text = nullptr;
    trans_index = nullptr;
    start_trans = nullptr;
    state_filter = nullptr;
    state_trans = nullptr;
    trans_input = nullptr;
    trans_output = nullptr;
    prod_table = nullptr;
    trans_table = nullptr;
    def_table = nullptr;
    prod_symbols = nullptr;
    letters_table = nullptr;
    font_table = layout_table = nullptr;
    str_count = output_count = font_count = layout_count = 0;
}

// ---- sections ----

static void load_str(std::uint32_t pos)
{
    seek(pos);
    unsigned n = read_u16();
    unsigned size = read_u16();
    std::vector<unsigned> offset = read_u16_list(n + 1);
    require(size, 1);
    str_text = xalloc<unsigned char>(size);
    read_bytes(str_text, size);
    // The converter feeds the reserved symbols up to NONLETTER by number, so
    // they must exist.
    if (n < reserved_count || !valid_starts(offset.data(), n + 1, size))
        damaged("strings");
    str_count = n;
    str_pool = xalloc<const unsigned char *>(n);
    str_length = xalloc<unsigned>(n);
    for (unsigned i = 0; i < n; i++) {
        str_pool[i] = str_text + offset[i];
        str_length[i] = offset[i + 1] - offset[i];
    }
}

// Reads the directory at pos and seeks to the table named name; returns
// false when no entry bears that name.
static bool select_table(std::uint32_t pos, const char *name)
{
    unsigned wanted = find_string(name);
    seek(pos);
    unsigned count = read_u16();
    unsigned k = 0;
    for (; k < count; k++)
        if (read_u16() == wanted)
            break;
    if (k == count)
        return false;
    seek(pos + 2 + 2 * count + 4 * k);
    seek(read_u32());
    return true;
}

static void load_output(std::uint32_t pos)
{
    if (!select_table(pos, output_name))
        error(1, "Output table <%s> not defined", output_name);
    output_count = read_u16();
    output_table = read_u16_array(2 * std::size_t(output_count));
    for (unsigned &start : output_hash)
        start = read_u16();
    if (!valid_starts(output_hash, hash_offsets, output_count) ||
        !valid_strings(output_table, 2 * std::size_t(output_count)))
        damaged("output table");

    symbol_text = xalloc<unsigned>(str_count);
    for (unsigned n = 0; n < str_count; n++) {
        unsigned b = output_bucket(n);
        symbol_text[n] = no_symbol;
        for (unsigned i = output_hash[b]; i < output_hash[b + 1]; i++)
            if (output_table[2 * i] == n) {
                symbol_text[n] = output_table[2 * i + 1];
                break;
            }
    }
}

// Builds the lookup tables of the transitions: trans_index, the lists by
// state, start_trans and state_filter. An entry stored outside the bucket of
// its key is never found by the bucket scan, so it is left out here too; of
// several entries for one key the first counts.
static void index_transitions(unsigned states, unsigned trans)
{
    unsigned bits = 4;
    while ((1u << bits) < 2 * trans)
        bits++;
    std::uint32_t size = 1u << bits;
    trans_index = xalloc<transition_slot>(size);
    for (std::uint32_t i = 0; i < size; i++)
        trans_index[i] = {empty_transition_key, no_symbol};
    trans_index_mask = size - 1;
    trans_index_shift = 32 - bits;
    for (unsigned b = 0; b < hash_size; b++)
        for (unsigned t = dfa_hash[b]; t < dfa_hash[b + 1]; t++) {
            const transition &tr = trans_table[t];
            if (trans_bucket(tr.state, tr.input) != b)
                continue;
            std::uint32_t key = (std::uint32_t(tr.state) << 16) | tr.input;
            std::uint32_t i = trans_index_start(key);
            while (trans_index[i].key != key && trans_index[i].key != empty_transition_key)
                i = (i + 1) & trans_index_mask;
            if (trans_index[i].key == empty_transition_key)
                trans_index[i] = {key, tr.output};
        }

    // The kept entries by state (a counting sort over the table's slots).
    state_trans = xalloc<unsigned>(states + 1);
    for (unsigned s = 0; s <= states; s++)
        state_trans[s] = 0;
    for (std::uint32_t i = 0; i < size; i++)
        if (trans_index[i].key != empty_transition_key)
            state_trans[(trans_index[i].key >> 16) + 1]++;
    for (unsigned s = 0; s < states; s++)
        state_trans[s + 1] += state_trans[s];
    trans_input = xalloc<std::uint16_t>(state_trans[states]);
    trans_output = xalloc<std::uint16_t>(state_trans[states]);
    unsigned *fill = xalloc<unsigned>(states);
    for (unsigned s = 0; s < states; s++)
        fill[s] = state_trans[s];
    for (std::uint32_t i = 0; i < size; i++)
        if (trans_index[i].key != empty_transition_key) {
            unsigned k = fill[trans_index[i].key >> 16]++;
            trans_input[k] = std::uint16_t(trans_index[i].key & 0xFFFF);
            trans_output[k] = std::uint16_t(trans_index[i].output);
        }
    xfree(fill);

    start_trans = xalloc<unsigned>(str_count);
    for (unsigned x = 0; x < str_count; x++)
        start_trans[x] = find_transition(0, x);
    state_filter = xalloc<std::uint64_t>(states);
    for (unsigned s = 0; s < states; s++) {
        std::uint64_t bits = def_table[s] != no_symbol ? ~std::uint64_t(0) : 0;
        for (unsigned i = state_trans[s]; i < state_trans[s + 1]; i++)
            bits |= std::uint64_t(1) << (trans_input[i] % 64);
        state_filter[s] = bits;
    }
}

static void load_conv(std::uint32_t pos)
{
    if (!select_table(pos, conversion_name))
        error(1, "Conversion table <%s> not defined", conversion_name);
    unsigned states = read_u16();
    unsigned prods = read_u16();
    unsigned prod_size = read_u16();
    unsigned trans = read_u16();
    std::vector<unsigned> offset = read_u16_list(prods + 1);
    skip_u16(states + 1);
    prod_symbols = read_u16_array(prod_size);
    def_table = read_u16_array(states);
    skip_u16(2 * std::size_t(trans));
    require(trans, 6);
    trans_table = xalloc<transition>(trans);
    for (unsigned t = 0; t < trans; t++) {
        trans_table[t].state = read_u16();
        trans_table[t].input = read_u16();
        trans_table[t].output = read_u16();
    }
    for (unsigned &start : dfa_hash)
        start = read_u16();

    bool ok = states >= 1 && valid_starts(offset.data(), prods + 1, prod_size) &&
              valid_starts(dfa_hash, hash_offsets, trans) && valid_strings(prod_symbols, prod_size);
    for (unsigned s = 0; ok && s < states; s++)
        ok = def_table[s] < prods || def_table[s] == no_symbol;
    for (unsigned t = 0; ok && t < trans; t++)
        ok = trans_table[t].state < states && trans_table[t].output < states;
    if (!ok)
        damaged("conversion table");
    index_transitions(states, trans);

    prod_table = xalloc<prod>(prods);
    for (unsigned p = 0; p < prods; p++) {
        prod_table[p].table = prod_symbols + offset[p];
        prod_table[p].count = offset[p + 1] - offset[p];
    }
}

static void load_letters(std::uint32_t pos)
{
    letters_table = xalloc<unsigned char>(str_count);
    std::memset(letters_table, 0, str_count);
    seek(pos);
    unsigned count = read_u16();
    for (unsigned i = 0; i < count; i++) {
        unsigned symbol = read_u16();
        if (symbol >= str_count)
            error(2, "Invalid letters table");
        letters_table[symbol] = 1;
    }
}

static encoding *load_encoding(std::uint32_t pos, const char *what)
{
    auto loaded = loaded_encodings.find(pos);
    if (loaded != loaded_encodings.end())
        return loaded->second;
    encoding *e = xalloc<encoding>(1);
    for (unsigned c = 0; c < 256; c++) {
        e->symbols[c] = nullptr;
        e->lengths[c] = 0;
    }
    e->block = nullptr;
    loaded_encodings[pos] = e;   // freed with the others, even when damaged
    seek(pos);
    unsigned chars = read_u16();
    unsigned size = read_u16();
    loaded_symbols += size;
    if (loaded_symbols > dat_size / 2)
        damaged(what);
    std::vector<unsigned> offset = read_u16_list(chars + 1);
    e->block = read_u16_array(size);
    if (chars > 256 || !valid_starts(offset.data(), chars + 1, size) || !valid_strings(e->block, size))
        damaged(what);
    for (unsigned c = 0; c < chars; c++) {
        e->lengths[c] = offset[c + 1] - offset[c];
        if (e->lengths[c])
            e->symbols[c] = e->block + offset[c];
    }
    return e;
}

static void load_layout(std::uint32_t pos, font_or_layout *&table, unsigned &count, const char *what)
{
    seek(pos);
    unsigned k = read_u16();
    require(k, 6);
    font_or_layout *entries = xalloc<font_or_layout>(k);
    for (unsigned i = 0; i < k; i++) {
        entries[i].name = read_u16();
        entries[i].encoding_ptr = nullptr;
    }
    std::vector<std::uint32_t> position(k);
    for (unsigned i = 0; i < k; i++)
        position[i] = read_u32();
    // Hand the table over first, so that it is freed with the others even
    // when an encoding turns out damaged.
    table = entries;
    count = 0;
    for (unsigned i = 0; i < k; i++) {
        entries[i].encoding_ptr = load_encoding(position[i], what);
        count = i + 1;
    }
}

// ---- finding the file ----

static std::FILE *open_data_file()
{
    char *open_name;
    if (is_path_list(dat_fname)) {
        // A path list: the whole value, with the extension, goes to kpathsea.
        std::size_t len = std::strlen(dat_fname) + 5;
        open_name = xalloc<char>(len);
        std::strcpy(open_name, dat_fname);
        fndefext(open_name, "wst", len);
    } else {
        char data_dir[1024];
        const char *zelmar = std::getenv("ZELMARDIR");
        if (zelmar) {
            if (std::strlen(zelmar) > 1018)
                error(2, "Path to wst file is too long");
            std::snprintf(data_dir, sizeof data_dir, "%s/data", zelmar);
        } else {
            std::strcpy(data_dir, "/zelmar/data");
        }
        fndefext(dat_fname, "wst", sizeof dat_fname);
        char *found = search_path(data_dir, dat_fname);
        if (found) {
            open_name = found;
        } else {
            open_name = xalloc<char>(std::strlen(dat_fname) + 1);
            std::strcpy(open_name, dat_fname);
        }
    }
    std::FILE *f = open_data_path(open_name);
    std::free(open_name);
    if (!f)
        error(2, "Cannot open data file `%s'", dat_fname);
    return f;
}

void load_data_file()
{
    free_tables();
    if (dat_file)
        std::fclose(dat_file);   // left open by a run that ended early
    dat_file = open_data_file();
    read_whole_file();
    std::fclose(dat_file);
    dat_file = nullptr;

    unsigned char magic[4];
    read_bytes(magic, 4);
    if (std::memcmp(magic, header, 3) != 0)
        error(2, "`%s' is not a binary wordsift parameter file", dat_fname);
    if (magic[3] != header[3])
        error(2, "Unsupported data file version");
    std::uint32_t pos_str = read_u32();
    std::uint32_t pos_conv = read_u32();
    std::uint32_t pos_font = read_u32();
    std::uint32_t pos_layout = read_u32();
    std::uint32_t pos_output = read_u32();
    std::uint32_t pos_letter = read_u32();

    load_str(pos_str);
    load_output(pos_output);
    load_conv(pos_conv);
    load_letters(pos_letter);
    load_layout(pos_font, font_table, font_count, "font table");
    load_layout(pos_layout, layout_table, layout_count, "layout table");
    xfree(dat_data);
    dat_data = nullptr;
}

// ---- string lookups ----

unsigned find_stringn(const char *str, std::size_t len)
{
    for (unsigned i = 0; i < str_count; i++)
        if (str_length[i] == len && std::memcmp(str_pool[i], str, len) == 0)
            return i;
    return no_symbol;
}

unsigned find_string(const char *str)
{
    return find_stringn(str, std::strlen(str));
}

static unsigned char ascii_lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

unsigned find_icase_stringn(const char *str, std::size_t len)
{
    for (unsigned i = 0; i < str_count; i++) {
        if (str_length[i] != len)
            continue;
        std::size_t k = 0;
        while (k < len && ascii_lower(str_pool[i][k]) == ascii_lower(static_cast<unsigned char>(str[k])))
            k++;
        if (k == len)
            return i;
    }
    return no_symbol;
}

unsigned find_icase_string(const char *str)
{
    return find_icase_stringn(str, std::strlen(str));
}
