/*
 * Parses a binary "wst" file into a wst_file and collects a readable message for each broken rule
 * it finds. checker walks the sections in file order: header, strings, fonts, layouts, outputs,
 * letters, then the conversion automata. Each step returns the position where the next section
 * should begin. Strict mode also demands that sections follow one another exactly, and it adds
 * rules on encodings and automaton shape. cursor_reader bounds-checks every read; after the first
 * overrun its sticky failed flag stops run() from starting the remaining sections. wst_problems
 * joins the messages one per line, so an empty result means nothing was found.
 */
#include "wst_check.h"

#include "wst_format.h"

#include <map>
#include <set>
#include <sstream>

using namespace sift;

namespace {

// Reads that go past the end give 0 or an empty vector. Only the first overrun is reported, so one
// truncation produces one message.
struct cursor_reader {
    const std::string &bytes;
    std::vector<std::string> &problems;
    bool failed = false;

    bool have(std::uint64_t pos, std::uint64_t n, const char *what)
    {
        // The sum is done in 64 bits, so a large stored u32 position plus a count cannot wrap. For
        // a 30-byte file, have(28, 4) fails because 32 > 30.
        if (pos + n <= bytes.size())
            return true;
        if (!failed) {
            std::ostringstream m;
            m << what << ": reading " << n << " bytes at " << pos << " goes past the end of the file (" << bytes.size()
              << " bytes)";
            problems.push_back(m.str());
        }
        failed = true;
        return false;
    }
    unsigned u16(std::uint64_t pos, const char *what)
    {
        if (!have(pos, 2, what))
            return 0;
        return get_u16(reinterpret_cast<const unsigned char *>(bytes.data()) + pos);
    }
    std::uint32_t u32(std::uint64_t pos, const char *what)
    {
        if (!have(pos, 4, what))
            return 0;
        return get_u32(reinterpret_cast<const unsigned char *>(bytes.data()) + pos);
    }
    std::vector<unsigned> u16s(std::uint64_t pos, std::uint64_t n, const char *what)
    {
        std::vector<unsigned> v;
        // The whole span is checked first, so a truncated array comes back empty rather than
        // half-filled.
        if (!have(pos, 2 * n, what))
            return v;
        for (std::uint64_t i = 0; i < n; i++)
            v.push_back(u16(pos + 2 * i, what));
        return v;
    }
};

// The position just past the padding that pad_length gives for pos. The next section is expected
// to start there.
std::uint64_t align4(std::uint64_t pos)
{
    return pos + pad_length(pos);
}

// Holds references to the input bytes and to the wst_file it fills. Structural problems and rd's
// bounds messages go into the same f.problems list, in the order they are found.
struct checker {
    const std::string &bytes;
    wst_file &f;
    bool strict;
    cursor_reader rd;

    checker(const std::string &b, wst_file &file, bool s) : bytes(b), f(file), strict(s), rd{b, file.problems} {}

    void problem(const std::string &m) { f.problems.push_back(m); }

    template <typename T>
    std::string str(const T &v)
    {
        std::ostringstream o;
        o << v;
        return o.str();
    }

    // A start table: begins at 0, never decreases, ends at total.
    void start_table(const std::vector<unsigned> &t, unsigned total, const std::string &what)
    {
        // An empty table means its read already failed and was reported. Otherwise, with total 5,
        // {0,2,2,5} passes, while {0,3,2,5} is reported as decreasing at entry 2; only the first
        // decrease is reported.
        if (t.empty())
            return;
        if (t.front() != 0)
            problem(what + " does not begin with 0");
        for (size_t i = 1; i < t.size(); i++)
            if (t[i] < t[i - 1]) {
                problem(what + " decreases at entry " + str(i));
                break;
            }
        if (t.back() != total)
            problem(what + " ends with " + str(t.back()) + ", not with the total " + str(total));
    }

    // String numbers index f.strings, so this is meaningful only after strings() has filled it.
    void string_number(unsigned n, const std::string &what)
    {
        if (n >= f.strings.size())
            problem(what + ": string number " + str(n) + " is not below str_count " + str(f.strings.size()));
    }

    void position(std::uint32_t pos, const std::string &what)
    {
        if (pos >= bytes.size())
            problem(what + ": position " + str(pos) + " lies outside the file (" + str(bytes.size()) + " bytes)");
    }

    // Only the first non-zero byte is reported. The scan stops at the end of the file, which has
    // already been reported as a truncation.
    void padding(std::uint64_t from, std::uint64_t to, const std::string &what)
    {
        for (std::uint64_t p = from; p < to && p < bytes.size(); p++)
            if (bytes[p] != 0) {
                problem(what + ": padding byte at " + str(p) + " is not zero");
                return;
            }
    }

    // In strict mode a section must start where the previous one ended.
    void placed(std::uint64_t pos, std::uint64_t expected, const std::string &what)
    {
        if (strict && pos != expected)
            problem(what + " lies at " + str(pos) + ", expected at " + str(expected));
    }

    void header()
    {
        // The 28-byte header holds a 3-byte magic, a version byte, and six u32 section positions
        // at offsets 4 to 24. The string section must follow at once, at 28.
        if (!rd.have(0, 28, "header"))
            return;
        if (bytes.compare(0, 3, "wst") != 0)
            problem("magic is not \"wst\"");
        if (static_cast<unsigned char>(bytes[3]) != 1)
            problem("version is not 1");
        f.pos_str = rd.u32(4, "header");
        f.pos_conv = rd.u32(8, "header");
        f.pos_font = rd.u32(12, "header");
        f.pos_layout = rd.u32(16, "header");
        f.pos_output = rd.u32(20, "header");
        f.pos_letter = rd.u32(24, "header");
        const std::pair<std::uint32_t, const char *> positions[] = {
            {f.pos_str, "pos_str"},       {f.pos_conv, "pos_conv"},     {f.pos_font, "pos_font"},
            {f.pos_layout, "pos_layout"}, {f.pos_output, "pos_output"}, {f.pos_letter, "pos_letter"},
        };
        for (const auto &p : positions)
            position(p.first, p.second);
        if (f.pos_str != 28)
            problem("pos_str is " + str(f.pos_str) + ", not 28");
    }

    // Layout: count n, text size s, n+1 offsets, then s bytes of text; the text starts at p+6+2n.
    // With n 2, s 5 and offsets {0,2,5}, the strings are text[0,2) and text[2,5). Returns the
    // aligned end, where the font directory is expected.
    std::uint64_t strings()
    {
        std::uint64_t p = f.pos_str;
        unsigned n = rd.u16(p, "string section");
        unsigned s = rd.u16(p + 2, "string section");
        std::vector<unsigned> off = rd.u16s(p + 4, n + 1ull, "str_off");
        start_table(off, s, "str_off");
        std::uint64_t text = p + 6 + 2ull * n;
        if (rd.failed || !rd.have(text, s, "string text"))
            return text;
        for (unsigned i = 0; i < n; i++) {
            unsigned a = off[i], b = off[i + 1];
            // A malformed offset pair still pushes an empty string, so string numbers stay aligned
            // with their index.
            f.strings.push_back(b >= a && b <= s ? bytes.substr(text + a, b - a) : std::string());
        }
        // The first reserved_count strings must match reserved_strings in order. The first
        // mismatch is reported and the check stops.
        for (unsigned i = 0; i < reserved_count; i++)
            if (i >= f.strings.size() || f.strings[i] != reserved_strings[i]) {
                problem("string " + str(i) + " is not the reserved string " + reserved_strings[i]);
                break;
            }
        // A string may occur only once in the pool; only the first repeat is reported.
        std::set<std::string> seen;
        for (const std::string &t : f.strings)
            if (!seen.insert(t).second) {
                problem("the string \"" + t + "\" is in the pool twice");
                break;
            }
        std::uint64_t end = text + s;
        padding(end, align4(end), "string section");
        return align4(end);
    }

    // Layout: a count k, then k u16 names, then k u32 positions, 2+6k bytes in all. end receives
    // that size so the caller can check the padding after it.
    std::vector<wst_entry> directory(std::uint32_t pos, const std::string &what, std::uint64_t &end)
    {
        std::vector<wst_entry> dir;
        unsigned k = rd.u16(pos, what.c_str());
        std::vector<unsigned> names = rd.u16s(pos + 2ull, k, what.c_str());
        if (rd.failed)
            return dir;
        for (unsigned i = 0; i < k; i++) {
            wst_entry e;
            e.name = names[i];
            e.pos = rd.u32(pos + 2ull + 2ull * k + 4ull * i, what.c_str());
            string_number(e.name, what + " entry " + str(i));
            position(e.pos, what + " entry " + str(i));
            dir.push_back(e);
        }
        end = pos + 2ull + 6ull * k;
        return dir;
    }

    // Fonts may list one name twice only when both entries point to the same encoding. In the
    // other directories any repeated name is a problem.
    void unique_names(const std::vector<wst_entry> &dir, const std::string &what, bool fonts)
    {
        std::map<unsigned, std::uint32_t> seen;
        for (const wst_entry &e : dir) {
            auto it = seen.find(e.name);
            if (it == seen.end())
                seen.emplace(e.name, e.pos);
            else if (!fonts || it->second != e.pos)
                problem(what + ": name " + str(e.name) + " appears twice");
        }
    }

    // Layout: chars (at most 256), size, chars+1 offsets, then size symbols. The symbols start at
    // pos+6+2*chars, and end is set just past them.
    wst_encoding encoding(std::uint32_t pos, const std::string &what, std::uint64_t &end)
    {
        wst_encoding e;
        e.pos = pos;
        e.chars = rd.u16(pos, what.c_str());
        unsigned size = rd.u16(pos + 2ull, what.c_str());
        if (e.chars > 256)
            problem(what + ": chars " + str(e.chars) + " is above 256");
        e.offsets = rd.u16s(pos + 4ull, e.chars + 1ull, what.c_str());
        start_table(e.offsets, size, what + " offsets");
        e.symbols = rd.u16s(pos + 6ull + 2ull * e.chars, size, what.c_str());
        for (unsigned sym : e.symbols)
            string_number(sym, what + " symbol");
        // The strict rule: the list of the last code must not be empty, because its two closing
        // offsets must differ.
        if (strict && e.chars > 0 && e.offsets.size() == e.chars + 1ull && e.offsets[e.chars - 1] == e.offsets[e.chars])
            problem(what + ": the list of its last code " + str(e.chars - 1) + " is empty");
        end = pos + 6ull + 2ull * e.chars + 2ull * size;
        return e;
    }

    // Shared by the font and layout sections. Directory entries that point to the same position
    // share one encoding, which is parsed and placed only once. So in strict mode, distinct
    // encodings must follow one another in the order each first appears in the directory. encs
    // gets one element per directory entry, repeats included.
    std::uint64_t layouts(std::uint32_t pos, std::uint64_t expected, const char *kind, std::vector<wst_entry> &dir,
                          std::vector<wst_encoding> &encs)
    {
        std::string what = std::string(kind) + " directory";
        placed(pos, expected, what);
        std::uint64_t end = pos;
        dir = directory(pos, what, end);
        unique_names(dir, what, std::string(kind) == "font");
        padding(end, align4(end), what);
        std::uint64_t cursor = align4(end);
        std::map<std::uint32_t, wst_encoding> seen;
        for (size_t i = 0; i < dir.size() && !rd.failed; i++) {
            auto it = seen.find(dir[i].pos);
            if (it == seen.end()) {
                std::string ewhat = std::string(kind) + " encoding " + str(i);
                placed(dir[i].pos, cursor, ewhat);
                std::uint64_t eend;
                it = seen.emplace(dir[i].pos, encoding(dir[i].pos, ewhat, eend)).first;
                padding(eend, align4(eend), ewhat);
                cursor = align4(eend);
            }
            encs.push_back(it->second);
        }
        return cursor;
    }

    // hash_offsets boundaries, checked as a start table over count records.
    std::vector<unsigned> hash_table(std::uint64_t pos, unsigned count, const std::string &what)
    {
        std::vector<unsigned> h = rd.u16s(pos, hash_offsets, what.c_str());
        start_table(h, count, what + " hash_offset");
        return h;
    }

    // Each output table holds a count e, then e (symbol, text) pairs, then a hash table. Every
    // pair must sit in the bucket that output_bucket gives for its symbol. The next table is
    // expected 518+4e bytes later: a fixed part plus four bytes per pair.
    std::uint64_t outputs(std::uint64_t expected)
    {
        placed(f.pos_output, expected, "output directory");
        std::uint64_t end = f.pos_output;
        f.output_dir = directory(f.pos_output, "output directory", end);
        unique_names(f.output_dir, "output directory", false);
        padding(end, align4(end), "output directory");
        std::uint64_t cursor = align4(end);
        for (size_t i = 0; i < f.output_dir.size() && !rd.failed; i++) {
            std::string what = "output table " + str(i);
            wst_output o;
            o.pos = f.output_dir[i].pos;
            placed(o.pos, cursor, what);
            unsigned e = rd.u16(o.pos, what.c_str());
            std::vector<unsigned> raw = rd.u16s(o.pos + 2ull, 2ull * e, what.c_str());
            o.hash_offset = hash_table(o.pos + 2ull + 4ull * e, e, what);
            // This stops before the loops below index raw or hash_offset, which would be empty
            // after a failed read.
            if (rd.failed)
                return cursor;
            std::set<unsigned> symbols;
            for (unsigned k = 0; k < e; k++) {
                o.entries.push_back({raw[2 * k], raw[2 * k + 1]});
                string_number(raw[2 * k], what + " symbol");
                string_number(raw[2 * k + 1], what + " text");
                if (!symbols.insert(raw[2 * k]).second)
                    problem(what + ": symbol " + str(raw[2 * k]) + " occurs twice");
            }
            // Bucket b covers entries hash_offset[b] up to hash_offset[b+1]. The k < e guard keeps
            // out-of-range offsets from indexing past entries.
            for (unsigned b = 0; b < hash_size; b++)
                for (unsigned k = o.hash_offset[b]; k < o.hash_offset[b + 1] && k < e; k++)
                    if (output_bucket(o.entries[k][0]) != b)
                        problem(what + ": entry " + str(k) + " lies in bucket " + str(b) + ", not in its own");
            f.outputs.push_back(o);
            cursor = o.pos + 518ull + 4ull * e;
        }
        return cursor;
    }

    // A count l followed by l string numbers. The returned end is not aligned, because conversions
    // must start there in strict mode.
    std::uint64_t letters(std::uint64_t expected)
    {
        placed(f.pos_letter, expected, "letters table");
        unsigned l = rd.u16(f.pos_letter, "letters table");
        f.letters = rd.u16s(f.pos_letter + 2ull, l, "letters table");
        for (unsigned sym : f.letters)
            string_number(sym, "letters table");
        return f.pos_letter + 2ull + 2ull * l;
    }

    // After four counts (s states, p productions, z production symbols, t transitions) come
    // prod_offsets, trans_offsets, production symbols, def_output, t (input, target) per-state
    // records, t (state, input, target) hashed records, and the hash table. size is the fixed part
    // plus these per-count sizes and places the next automaton.
    wst_automaton automaton(std::uint32_t pos, const std::string &what)
    {
        wst_automaton a;
        a.pos = pos;
        a.state_count = rd.u16(pos, what.c_str());
        a.prod_count = rd.u16(pos + 2ull, what.c_str());
        a.prod_size = rd.u16(pos + 4ull, what.c_str());
        a.trans_count = rd.u16(pos + 6ull, what.c_str());
        unsigned s = a.state_count, p = a.prod_count, z = a.prod_size, t = a.trans_count;
        std::uint64_t at = pos + 8ull;
        a.prod_offsets = rd.u16s(at, p + 1ull, what.c_str());
        at += 2ull * (p + 1);
        a.trans_offsets = rd.u16s(at, s + 1ull, what.c_str());
        at += 2ull * (s + 1);
        a.prod_symbols = rd.u16s(at, z, what.c_str());
        at += 2ull * z;
        a.def_output = rd.u16s(at, s, what.c_str());
        at += 2ull * s;
        std::vector<unsigned> per = rd.u16s(at, 2ull * t, what.c_str());
        at += 4ull * t;
        std::vector<unsigned> hashed = rd.u16s(at, 3ull * t, what.c_str());
        at += 6ull * t;
        a.hash_offset = hash_table(at, t, what);
        a.size = static_cast<std::uint32_t>(528ull + 2ull * p + 4ull * s + 2ull * z + 10ull * t);
        // Stops before any vector is indexed if some read fell short.
        if (rd.failed)
            return a;
        for (unsigned k = 0; k < t; k++) {
            a.per_state.push_back({per[2 * k], per[2 * k + 1]});
            a.hashed.push_back({hashed[3 * k], hashed[3 * k + 1], hashed[3 * k + 2]});
        }
        if (s == 0)
            problem(what + ": state_count is 0");
        start_table(a.prod_offsets, z, what + " prod_offsets");
        start_table(a.trans_offsets, t, what + " trans_offsets");
        for (unsigned sym : a.prod_symbols)
            string_number(sym, what + " production symbol");
        // Each state's default output is either no_symbol or the index of a production below
        // prod_count.
        for (unsigned d : a.def_output)
            if (d != no_symbol && d >= p)
                problem(what + ": def_output " + str(d) + " is neither below prod_count " + str(p) + " nor 0xFFFF");

        // The per-state list: the state of each transition from trans_offsets.
        std::vector<std::array<unsigned, 3>> expected_hashed;
        // The transitions of state st are per_state[trans_offsets[st], trans_offsets[st+1]). They
        // are rebuilt as (state, input, target) triples in state order; those triples are what the
        // hashed list must reproduce.
        std::set<std::pair<unsigned, unsigned>> pairs;
        std::vector<unsigned> incoming(s, 0);
        for (unsigned st = 0; st < s; st++)
            for (unsigned k = a.trans_offsets[st]; k < a.trans_offsets[st + 1] && k < t; k++) {
                unsigned input = a.per_state[k][0], target = a.per_state[k][1];
                string_number(input, what + " transition input");
                if (target >= s) {
                    problem(what + ": transition target " + str(target) + " is not below state_count " + str(s));
                    // A bad target is left out of the expected triples, so the hashed-list
                    // comparison below fails as well.
                    continue;
                }
                if (!pairs.insert({st, input}).second)
                    problem(what + ": state " + str(st) + " has two transitions on symbol " + str(input));
                incoming[target]++;
                // In strict mode every target is a newer state, and each state except 0 has
                // exactly one incoming transition. Together these make the transitions a tree
                // rooted at state 0.
                if (strict && target <= st)
                    problem(what + ": transition from state " + str(st) + " to the older state " + str(target));
                expected_hashed.push_back({st, input, target});
            }
        if (strict)
            for (unsigned st = 1; st < s; st++)
                if (incoming[st] != 1)
                    problem(what + ": state " + str(st) + " has " + str(incoming[st]) + " incoming transitions, not 1");

        // The hashed list: the same transitions, stably sorted by bucket.
        for (const auto &h : a.hashed)
            if (h[0] >= s || h[2] >= s)
                problem(what + ": htrans record with state " + str(h[0]) + " or target " + str(h[2]) +
                        " not below state_count " + str(s));
        // Each hashed record must sit in the bucket trans_bucket gives for its (state, input)
        // pair.
        for (unsigned b = 0; b < hash_size; b++)
            for (unsigned k = a.hash_offset[b]; k < a.hash_offset[b + 1] && k < t; k++)
                if (trans_bucket(a.hashed[k][0], a.hashed[k][1]) != b)
                    problem(what + ": htrans record " + str(k) + " lies in bucket " + str(b) + ", not in its own");
        // Buckets in the outer loop and triples in per-state order in the inner loop give a stable
        // sort by bucket. Triples X in bucket 3, Y in bucket 1 and Z in bucket 3 become Y, X, Z.
        std::vector<std::array<unsigned, 3>> sorted;
        for (unsigned b = 0; b < hash_size; b++)
            for (const auto &h : expected_hashed)
                if (trans_bucket(h[0], h[1]) == b)
                    sorted.push_back(h);
        if (sorted != a.hashed)
            problem(what + ": the hashed list is not the per-state list sorted stably by bucket");
        return a;
    }

    void conversions(std::uint64_t expected)
    {
        placed(f.pos_conv, expected, "conversion directory");
        std::uint64_t end = f.pos_conv;
        f.conversion_dir = directory(f.pos_conv, "conversion directory", end);
        unique_names(f.conversion_dir, "conversion directory", false);
        padding(end, align4(end), "conversion directory");
        std::uint64_t cursor = align4(end);
        for (size_t i = 0; i < f.conversion_dir.size() && !rd.failed; i++) {
            std::string what = "automaton " + str(i);
            placed(f.conversion_dir[i].pos, cursor, what);
            f.automata.push_back(automaton(f.conversion_dir[i].pos, what));
            cursor = f.conversion_dir[i].pos + f.automata.back().size;
        }
        // Conversions come last, so in strict mode the file must end exactly where the last
        // automaton ends; any trailing byte is reported.
        if (strict && !rd.failed && cursor != bytes.size())
            problem("the file has " + str(bytes.size()) + " bytes, but its last section ends at " + str(cursor));
    }

    // strings() runs first because every later string-number check reads f.strings. Each section's
    // expected start is the previous cursor, and parsing stops after the first overrun.
    void run()
    {
        header();
        if (rd.failed)
            return;
        std::uint64_t cursor = strings();
        if (!rd.failed)
            cursor = layouts(f.pos_font, cursor, "font", f.fonts, f.font_encodings);
        if (!rd.failed)
            cursor = layouts(f.pos_layout, cursor, "layout", f.layouts, f.layout_encodings);
        if (!rd.failed)
            cursor = outputs(cursor);
        if (!rd.failed)
            cursor = letters(cursor);
        if (!rd.failed)
            conversions(cursor);
    }
};

} // namespace

// Returns an empty list for a code not below chars, or when offsets is too short because its read
// failed.
std::vector<unsigned> wst_encoding::list(unsigned c) const
{
    if (c >= chars || c + 1 >= offsets.size())
        return {};
    return std::vector<unsigned>(symbols.begin() + offsets[c], symbols.begin() + offsets[c + 1]);
}

// Slices the symbols of production p using prod_offsets; p must be below prod_count.
std::vector<unsigned> wst_automaton::production(unsigned p) const
{
    return std::vector<unsigned>(prod_symbols.begin() + prod_offsets[p], prod_symbols.begin() + prod_offsets[p + 1]);
}

// The (input, target) pairs of state s, in per-state order; s must be below state_count.
std::vector<std::array<unsigned, 2>> wst_automaton::transitions(unsigned s) const
{
    return std::vector<std::array<unsigned, 2>>(per_state.begin() + trans_offsets[s],
                                                per_state.begin() + trans_offsets[s + 1]);
}

// A linear search of the pool. Returns no_symbol when text is absent.
unsigned wst_file::number(const std::string &text) const
{
    for (size_t i = 0; i < strings.size(); i++)
        if (strings[i] == text)
            return static_cast<unsigned>(i);
    return no_symbol;
}

// Index of the entry whose name is the string text, or -1 when no entry has it.
int wst_file::find(const std::vector<wst_entry> &dir, const std::string &text) const
{
    unsigned n = number(text);
    for (size_t i = 0; i < dir.size(); i++)
        if (dir[i].name == n)
            return static_cast<int>(i);
    return -1;
}

wst_file wst_read(const std::string &bytes, bool strict)
{
    // f is returned even when problems are found, filled as far as parsing reached.
    wst_file f;
    checker c(bytes, f, strict);
    c.run();
    return f;
}

std::string wst_problems(const std::string &bytes, bool strict)
{
    // Joins the problems one per line; an empty result means none were found.
    wst_file f = wst_read(bytes, strict);
    std::string all;
    for (const std::string &p : f.problems)
        all += p + "\n";
    return all;
}
