#include "tables.h"

#include "errors.h"

#include <cstring>
#include <map>

namespace wordsift {

namespace {

// Reads the sections of a parameter file held in memory. A read or a seek
// past its end fails like a short read of the file would.
class table_reader {
public:
    table_reader(const std::vector<unsigned char> &bytes, const std::string &file_name)
        : data_(bytes.data()), size_(bytes.size()), name_(file_name)
    {
    }

    [[noreturn]] void short_read() const { fail(2, "Cannot read from input file `" + name_ + "'"); }
    [[noreturn]] void damaged(const char *what) const
    {
        fail(2, "Invalid parameter file `" + name_ + "' (" + what + ")");
    }

    void read_bytes(void *dst, std::size_t n)
    {
        if (n == 0)
            return;
        require(n, 1);
        std::memcpy(dst, data_ + pos_, n);
        pos_ += n;
    }

    unsigned read_u16()
    {
        require(1, 2);
        unsigned v = get_u16(data_ + pos_);
        pos_ += 2;
        return v;
    }

    std::uint32_t read_u32()
    {
        require(1, 4);
        std::uint32_t v = get_u32(data_ + pos_);
        pos_ += 4;
        return v;
    }

    // Fails as a short read when the file does not hold n values of width
    // bytes from the current position. Called before an array for them is
    // made, so that no array is sized by a count that the file cannot back.
    void require(std::size_t n, std::size_t width) const
    {
        if (pos_ > size_ || (size_ - pos_) / width < n)
            short_read();
    }

    // n values of 16 bits.
    std::vector<unsigned> read_u16_list(std::size_t n)
    {
        require(n, 2);
        std::vector<unsigned> a(n);
        const unsigned char *p = data_ + pos_;
        for (std::size_t i = 0; i < n; i++)
            a[i] = get_u16(p + 2 * i);
        pos_ += 2 * n;
        return a;
    }

    void skip_u16(std::size_t n)
    {
        require(n, 2);
        pos_ += 2 * n;
    }

    // A position past the end shows up as a short read.
    void seek(std::uint32_t pos) { pos_ = pos; }

    std::size_t size() const { return size_; }

private:
    const unsigned char *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    const std::string &name_;
};

// A start table begins with 0, never decreases and ends with its total.
bool valid_starts(const unsigned *starts, std::size_t n, unsigned total)
{
    if (starts[0] != 0 || starts[n - 1] != total)
        return false;
    for (std::size_t i = 1; i < n; i++)
        if (starts[i] < starts[i - 1])
            return false;
    return true;
}

bool valid_strings(const unsigned *symbols, std::size_t n, unsigned str_count)
{
    for (std::size_t i = 0; i < n; i++)
        if (symbols[i] >= str_count)
            return false;
    return true;
}

class table_loader {
public:
    table_loader(parameter_tables &t, table_reader &in) : t_(t), in_(in) {}

    void load_str(std::uint32_t pos)
    {
        in_.seek(pos);
        unsigned n = in_.read_u16();
        unsigned size = in_.read_u16();
        std::vector<unsigned> offset = in_.read_u16_list(n + 1);
        in_.require(size, 1);
        t_.str_text.resize(size);
        in_.read_bytes(t_.str_text.data(), size);
        // The converter feeds the reserved symbols up to NONLETTER by
        // number, so they must exist.
        if (n < reserved_count || !valid_starts(offset.data(), n + 1, size))
            in_.damaged("strings");
        t_.str_count = n;
        t_.str_pool.resize(n);
        t_.str_length.resize(n);
        for (unsigned i = 0; i < n; i++) {
            t_.str_pool[i] = t_.str_text.data() + offset[i];
            t_.str_length[i] = offset[i + 1] - offset[i];
        }
    }

    // Reads the directory at pos and seeks to the table named name; returns
    // false when no entry bears that name.
    bool select_table(std::uint32_t pos, const std::string &name)
    {
        unsigned wanted = t_.find_string(name.c_str());
        in_.seek(pos);
        unsigned count = in_.read_u16();
        unsigned k = 0;
        for (; k < count; k++)
            if (in_.read_u16() == wanted)
                break;
        if (k == count)
            return false;
        in_.seek(pos + 2 + 2 * count + 4 * k);
        in_.seek(in_.read_u32());
        return true;
    }

    void load_output(std::uint32_t pos, const std::string &name)
    {
        if (!select_table(pos, name))
            fail(1, "Output table <" + name + "> not defined");
        unsigned count = in_.read_u16();
        std::vector<unsigned> table = in_.read_u16_list(2 * std::size_t(count));
        unsigned hash[hash_offsets];
        for (unsigned &start : hash)
            start = in_.read_u16();
        if (!valid_starts(hash, hash_offsets, count) || !valid_strings(table.data(), table.size(), t_.str_count))
            in_.damaged("output table");

        t_.symbol_text.assign(t_.str_count, no_symbol);
        for (unsigned n = 0; n < t_.str_count; n++) {
            unsigned b = output_bucket(n);
            for (unsigned i = hash[b]; i < hash[b + 1]; i++)
                if (table[2 * i] == n) {
                    t_.symbol_text[n] = table[2 * i + 1];
                    break;
                }
        }
    }

    void load_conv(std::uint32_t pos, const std::string &name)
    {
        if (!select_table(pos, name))
            fail(1, "Conversion table <" + name + "> not defined");
        unsigned states = in_.read_u16();
        unsigned prods = in_.read_u16();
        unsigned prod_size = in_.read_u16();
        unsigned trans = in_.read_u16();
        std::vector<unsigned> offset = in_.read_u16_list(prods + 1);
        in_.skip_u16(states + 1);
        t_.prod_symbols = in_.read_u16_list(prod_size);
        t_.def_table = in_.read_u16_list(states);
        in_.skip_u16(2 * std::size_t(trans));
        in_.require(trans, 6);
        struct transition {
            unsigned state, input, output;
        };
        std::vector<transition> trans_table(trans);
        for (transition &tr : trans_table) {
            tr.state = in_.read_u16();
            tr.input = in_.read_u16();
            tr.output = in_.read_u16();
        }
        unsigned dfa_hash[hash_offsets];
        for (unsigned &start : dfa_hash)
            start = in_.read_u16();

        bool ok = states >= 1 && valid_starts(offset.data(), prods + 1, prod_size) &&
                  valid_starts(dfa_hash, hash_offsets, trans) &&
                  valid_strings(t_.prod_symbols.data(), prod_size, t_.str_count);
        for (unsigned s = 0; ok && s < states; s++)
            ok = t_.def_table[s] < prods || t_.def_table[s] == no_symbol;
        for (unsigned i = 0; ok && i < trans; i++)
            ok = trans_table[i].state < states && trans_table[i].output < states;
        if (!ok)
            in_.damaged("conversion table");

        // The hash of the transitions. An entry stored outside the bucket of
        // its key is never found by the bucket scan, so it is left out here
        // too; of several entries for one key the first counts.
        unsigned bits = 4;
        while ((1u << bits) < 2 * trans)
            bits++;
        std::uint32_t size = 1u << bits;
        t_.trans_index.assign(size, transition_slot{empty_transition_key, no_symbol});
        t_.trans_index_mask = size - 1;
        t_.trans_index_shift = 32 - bits;
        for (unsigned b = 0; b < hash_size; b++)
            for (unsigned i = dfa_hash[b]; i < dfa_hash[b + 1]; i++) {
                const transition &tr = trans_table[i];
                if (trans_bucket(tr.state, tr.input) != b)
                    continue;
                std::uint32_t key = (std::uint32_t(tr.state) << 16) | tr.input;
                std::uint32_t k = t_.trans_index_start(key);
                while (t_.trans_index[k].key != key && t_.trans_index[k].key != empty_transition_key)
                    k = (k + 1) & t_.trans_index_mask;
                if (t_.trans_index[k].key == empty_transition_key)
                    t_.trans_index[k] = {key, tr.output};
            }

        // The kept entries by state (a counting sort over the hash's slots).
        t_.state_trans.assign(states + 1, 0);
        for (const transition_slot &slot : t_.trans_index)
            if (slot.key != empty_transition_key)
                t_.state_trans[(slot.key >> 16) + 1]++;
        for (unsigned s = 0; s < states; s++)
            t_.state_trans[s + 1] += t_.state_trans[s];
        t_.trans_input.resize(t_.state_trans[states]);
        t_.trans_output.resize(t_.state_trans[states]);
        std::vector<unsigned> fill(t_.state_trans.begin(), t_.state_trans.end() - 1);
        for (const transition_slot &slot : t_.trans_index)
            if (slot.key != empty_transition_key) {
                unsigned k = fill[slot.key >> 16]++;
                t_.trans_input[k] = std::uint16_t(slot.key & 0xFFFF);
                t_.trans_output[k] = std::uint16_t(slot.output);
            }

        t_.start_trans.resize(t_.str_count);
        for (unsigned x = 0; x < t_.str_count; x++)
            t_.start_trans[x] = t_.find_transition(0, x);
        t_.state_filter.resize(states);
        for (unsigned s = 0; s < states; s++) {
            std::uint64_t filter = t_.def_table[s] != no_symbol ? ~std::uint64_t(0) : 0;
            for (unsigned i = t_.state_trans[s]; i < t_.state_trans[s + 1]; i++)
                filter |= std::uint64_t(1) << (t_.trans_input[i] % 64);
            t_.state_filter[s] = filter;
        }

        t_.prod_table.resize(prods);
        for (unsigned p = 0; p < prods; p++)
            t_.prod_table[p] = {t_.prod_symbols.data() + offset[p], offset[p + 1] - offset[p]};
    }

    void load_letters(std::uint32_t pos)
    {
        t_.letters_table.assign(t_.str_count, 0);
        in_.seek(pos);
        unsigned count = in_.read_u16();
        for (unsigned i = 0; i < count; i++) {
            unsigned symbol = in_.read_u16();
            if (symbol >= t_.str_count)
                fail(2, "Invalid letters table");
            t_.letters_table[symbol] = 1;
        }
    }

    // Encoding records are loaded once by file position: directory entries
    // that point to one record share its copy, so that a small file cannot
    // make the loader copy a large record once for each of thousands of
    // entries. Records the compiler writes never overlap, so all the symbols
    // loaded fit in the file; more than that means overlapping records,
    // which could again multiply the memory a small file asks for.
    const encoding *load_encoding(std::uint32_t pos, const char *what)
    {
        auto loaded = loaded_.find(pos);
        if (loaded != loaded_.end())
            return loaded->second;
        in_.seek(pos);
        unsigned chars = in_.read_u16();
        unsigned size = in_.read_u16();
        std::vector<unsigned> offset = in_.read_u16_list(chars + 1);
        std::vector<unsigned> block = in_.read_u16_list(size);
        loaded_symbols_ += size;
        if (loaded_symbols_ > in_.size() / 2)
            in_.damaged(what);
        if (chars > 256 || !valid_starts(offset.data(), chars + 1, size) ||
            !valid_strings(block.data(), size, t_.str_count))
            in_.damaged(what);
        auto e = std::make_unique<encoding>();
        e->block = std::move(block);
        for (unsigned c = 0; c < 256; c++) {
            e->symbols[c] = nullptr;
            e->lengths[c] = 0;
        }
        for (unsigned c = 0; c < chars; c++) {
            e->lengths[c] = offset[c + 1] - offset[c];
            if (e->lengths[c])
                e->symbols[c] = e->block.data() + offset[c];
        }
        const encoding *kept = e.get();
        t_.encodings.push_back(std::move(e));
        loaded_[pos] = kept;
        return kept;
    }

    void load_layout(std::uint32_t pos, std::vector<named_encoding> &table, const char *what)
    {
        in_.seek(pos);
        unsigned k = in_.read_u16();
        in_.require(k, 6);
        table.resize(k);
        for (named_encoding &entry : table)
            entry = {nullptr, in_.read_u16()};
        std::vector<std::uint32_t> position(k);
        for (std::uint32_t &p : position)
            p = in_.read_u32();
        for (unsigned i = 0; i < k; i++)
            table[i].encoding_ptr = load_encoding(position[i], what);
    }

private:
    parameter_tables &t_;
    table_reader &in_;
    std::map<std::uint32_t, const encoding *> loaded_;
    std::size_t loaded_symbols_ = 0;
};

unsigned char ascii_lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

const encoding *find_named(const std::vector<named_encoding> &table, unsigned idx)
{
    if (idx == no_symbol)
        return nullptr;
    for (const named_encoding &entry : table)
        if (entry.name == idx)
            return entry.encoding_ptr;
    return nullptr;
}

// A glyph that can stand for a mark, by the names of its symbol and the
// mark's (see mark_symbol).
struct named_mark {
    const char *glyph, *mark;
    bool above, level;
};

// The glyphs that stand for a mark under the letter before them or over
// the letter after them, and the marks' symbols, and the soft hyphen: only
// where the tables have the symbol with a text.
void find_placed_symbols(parameter_tables &t)
{
    static const named_mark marks[] = {{"period", "dotbelowcomb", false, false},
                                       {"comma", "commabelowcomb", false, false},
                                       {"macron", "macronbelowcomb", false, false},
                                       // TeX's \c overlays the cedilla glyph on a letter
                                       // that is not of x-height, on its baseline.
                                       {"cedilla", "cedilla.below", false, true},
                                       {"quoteleft", "quoteleft.commaabove", true, false}};
    // Devanagari's virama (also the first symbol of the ra under a
    // consonant), nukta and vowel signs under a consonant, which the
    // velthuis macros set back under it with no width, and the signs over it
    // (e, ai, anusvara, candrabindu, candra, the repha), set back over it on
    // its baseline: the next glyph's gap is measured from the consonant, and
    // a sign set back by more than the font's move back for a space (the e
    // at 20pt) is no space. Each is a mark of its own (the glyph itself) that
    // may stand on the consonant's baseline.
    static const char *const own_marks[] = {"viramadeva",
                                            "nuktadeva",
                                            "uvowelsigndeva",
                                            "uuvowelsigndeva",
                                            "rvocalicvowelsigndeva",
                                            "rrvocalicvowelsigndeva",
                                            "lvocalicvowelsigndeva",
                                            "llvocalicvowelsigndeva",
                                            "evowelsigndeva",
                                            "aivowelsigndeva",
                                            "anusvaradeva",
                                            "candrabindudeva",
                                            "ecandravowelsigndeva",
                                            "repha.deva"};
    auto add = [&t](const named_mark &m) {
        unsigned glyph = t.find_string(m.glyph), mark = t.find_string(m.mark);
        if (glyph != no_symbol && t.text_of(mark) != no_symbol)
            t.mark_symbols.push_back(mark_symbol{glyph, mark, m.above, m.level});
    };
    for (const named_mark &m : marks)
        add(m);
    for (const char *name : own_marks)
        add(named_mark{name, name, false, true});
    unsigned hyphen = t.find_string("hyphen"), soft = t.find_string("hyphen.soft");
    if (hyphen != no_symbol && t.text_of(soft) != no_symbol) {
        t.hyphen_symbol = hyphen;
        t.soft_hyphen_symbol = soft;
    }
}

} // namespace

std::shared_ptr<const parameter_tables> load_parameter_tables(const std::vector<unsigned char> &bytes,
                                                              const std::string &file_name,
                                                              const std::string &output_name,
                                                              const std::string &conversion_name)
{
    table_reader in(bytes, file_name);
    unsigned char magic[4];
    in.read_bytes(magic, 4);
    if (std::memcmp(magic, header, 3) != 0)
        fail(2, "`" + file_name + "' is not a binary wordsift parameter file");
    if (magic[3] != header[3])
        fail(2, "Unsupported data file version");
    std::uint32_t pos_str = in.read_u32();
    std::uint32_t pos_conv = in.read_u32();
    std::uint32_t pos_font = in.read_u32();
    std::uint32_t pos_layout = in.read_u32();
    std::uint32_t pos_output = in.read_u32();
    std::uint32_t pos_letter = in.read_u32();

    auto tables = std::make_shared<parameter_tables>();
    table_loader loader(*tables, in);
    loader.load_str(pos_str);
    loader.load_output(pos_output, output_name);
    loader.load_conv(pos_conv, conversion_name);
    loader.load_letters(pos_letter);
    loader.load_layout(pos_font, tables->font_table, "font table");
    loader.load_layout(pos_layout, tables->layout_table, "layout table");
    find_placed_symbols(*tables);
    return tables;
}

unsigned parameter_tables::find_stringn(const char *str, std::size_t len) const
{
    for (unsigned i = 0; i < str_count; i++)
        if (str_length[i] == len && std::memcmp(str_pool[i], str, len) == 0)
            return i;
    return no_symbol;
}

unsigned parameter_tables::find_string(const char *str) const
{
    return find_stringn(str, std::strlen(str));
}

unsigned parameter_tables::find_icase_stringn(const char *str, std::size_t len) const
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

unsigned parameter_tables::find_icase_string(const char *str) const
{
    return find_icase_stringn(str, std::strlen(str));
}

const encoding *parameter_tables::find_font_encoding(unsigned idx) const
{
    return find_named(font_table, idx);
}

const encoding *parameter_tables::find_layout_encoding(unsigned idx) const
{
    return find_named(layout_table, idx);
}

} // namespace wordsift
