/*
 * Builds the byte images the converter tests feed it: DVI command streams appended by the chaining
 * dvi_writer methods, TFM files whose length fields are computed from the tfm_font contents, and
 * binary parameter files built from wst_writer tables. All multi-byte values go through the
 * big-endian put helpers. wst_writer::bytes interns every name before writing anything, because
 * the string section comes first and later sections refer to strings by number. The runner helpers
 * write such bytes into a scratch folder and start the converter or the parameter compiler there.
 */
#include "fixtures.h"

#include <algorithm>
#include <stdexcept>

void put8(std::string &b, unsigned v)
{
    // Only the low 8 bits are kept, and the wider helpers rely on this: put16(b, 0x1234) writes
    // 0x12, then 0x34.
    b.push_back(char(v & 0xFF));
}

void put16(std::string &b, unsigned v)
{
    put8(b, v >> 8);
    put8(b, v);
}

void put24(std::string &b, unsigned v)
{
    put8(b, v >> 16);
    put16(b, v);
}

void put32(std::string &b, std::uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v);
}

// ---- DVI ----

dvi_writer &dvi_writer::pre(std::int32_t num, std::int32_t den, std::int32_t mag, const std::string &comment)
{
    // Preamble opcode 247 and format byte 2, then num, den and mag, then the comment, whose length
    // is written as a single byte.
    put8(b, 247);
    put8(b, 2);
    put32(b, std::uint32_t(num));
    put32(b, std::uint32_t(den));
    put32(b, std::uint32_t(mag));
    put8(b, unsigned(comment.size()));
    b += comment;
    return *this;
}

dvi_writer &dvi_writer::bop(const std::vector<std::int32_t> &counts)
{
    // Opcode 139, then exactly ten counts (missing ones written as 0, any past ten ignored), then
    // a back pointer of -1 on every page.
    put8(b, 139);
    for (int i = 0; i < 10; i++)
        put32(b, std::uint32_t(i < int(counts.size()) ? counts[i] : 0));
    put32(b, 0xFFFFFFFFu);
    return *this;
}

dvi_writer &dvi_writer::eop()
{
    put8(b, 140);
    return *this;
}

// Picks the shortest form that holds the code: base for 1 byte, base+1 for 2, base+2 for 3, base+3
// for 4; negative codes always take the 4-byte form. Example: code 300 with base 128 gives byte
// 129, then 0x01 0x2C.
static void code_cmd(std::string &b, unsigned base, std::int32_t code)
{
    std::uint32_t u = std::uint32_t(code);
    if (code >= 0 && u < 0x100) {
        put8(b, base);
        put8(b, u);
    } else if (code >= 0 && u < 0x10000) {
        put8(b, base + 1);
        put16(b, u);
    } else if (code >= 0 && u < 0x1000000) {
        put8(b, base + 2);
        put24(b, u);
    } else {
        put8(b, base + 3);
        put32(b, u);
    }
}

dvi_writer &dvi_writer::set(std::int32_t code)
{
    // Codes 0..127 are their own set_char opcode, so 'a' is the single byte 97; other codes go
    // through base 128 (set1..set4).
    if (code >= 0 && code < 128)
        put8(b, unsigned(code));
    else
        code_cmd(b, 128, code);
    return *this;
}

dvi_writer &dvi_writer::put(std::int32_t code)
{
    // put1..put4 are opcodes 133..136, and put has no one-byte form.
    code_cmd(b, 133, code);
    return *this;
}

dvi_writer &dvi_writer::text(const std::string &chars)
{
    // Reading each byte as unsigned char keeps bytes above 127 positive, so they take the set1
    // form rather than the 4-byte one.
    for (unsigned char c : chars)
        set(c);
    return *this;
}

dvi_writer &dvi_writer::right(std::int32_t v)
{
    put8(b, 146);
    put32(b, std::uint32_t(v));
    return *this;
}

dvi_writer &dvi_writer::down(std::int32_t a)
{
    put8(b, 160);
    put32(b, std::uint32_t(a));
    return *this;
}

dvi_writer &dvi_writer::push()
{
    put8(b, 141);
    return *this;
}

dvi_writer &dvi_writer::pop()
{
    put8(b, 142);
    return *this;
}

dvi_writer &dvi_writer::fnt_def(std::int32_t k, const std::string &name, std::int32_t s, std::int32_t d,
                                std::int32_t checksum)
{
    // Always the 4-byte form: font number, checksum, scale, design size, an area length of 0, then
    // the name behind a one-byte length.
    put8(b, 246);
    put32(b, std::uint32_t(k));
    put32(b, std::uint32_t(checksum));
    put32(b, std::uint32_t(s));
    put32(b, std::uint32_t(d));
    put8(b, 0);
    put8(b, unsigned(name.size()));
    b += name;
    return *this;
}

dvi_writer &dvi_writer::fnt(std::int32_t k)
{
    // Fonts 0..63 use the one-byte fnt_num opcodes 171..234; any other number uses opcode 238 with
    // a 4-byte argument.
    if (k >= 0 && k < 64) {
        put8(b, 171 + unsigned(k));
    } else {
        put8(b, 238);
        put32(b, std::uint32_t(k));
    }
    return *this;
}

dvi_writer &dvi_writer::rule(std::int32_t height, std::int32_t width, bool move)
{
    // With move set, opcode 132 (a rule that advances h); otherwise 137, which leaves h unchanged.
    // Height is written before width.
    put8(b, move ? 132 : 137);
    put32(b, std::uint32_t(height));
    put32(b, std::uint32_t(width));
    return *this;
}

dvi_writer &dvi_writer::special(const std::string &bytes)
{
    put8(b, 242);
    put32(b, std::uint32_t(bytes.size()));
    b += bytes;
    return *this;
}

dvi_writer &dvi_writer::cmd(unsigned byte)
{
    put8(b, byte);
    return *this;
}

dvi_writer &dvi_writer::post()
{
    put8(b, 248);
    // a postamble that the converter never reads
    put32(b, 0);
    return *this;
}

// ---- TFM ----

std::string tfm_font::bytes() const
{
    // One char_info word per code from bc to ec, none when ec < bc; the defaults 0..127 give 128.
    unsigned chars = ec >= bc ? unsigned(ec - bc + 1) : 0;
    unsigned lh = 12;   // checksum, design size, 40 bytes of coding scheme
    // Just one height, depth and italic entry each, and no lig/kern or extensible entries. lf
    // counts the whole file in 4-byte words: with the defaults, 6 + 12 + 128 + 2 + 3 + 7 = 158.
    unsigned nw = unsigned(widths.size()), nh = 1, nd = 1, ni = 1, nl = 0, nk = 0, ne = 0;
    unsigned np = unsigned(params.size());
    unsigned lf = 6 + lh + chars + nw + nh + nd + ni + nl + nk + ne + np;
    std::string b;
    // The twelve u16 length fields, in the order the TFM header expects them.
    for (unsigned v : {lf, lh, unsigned(bc), unsigned(ec), nw, nh, nd, ni, nl, nk, ne, np})
        put16(b, v);
    put32(b, std::uint32_t(checksum));
    put32(b, std::uint32_t(design_size));
    // A length byte plus up to 39 characters, zero-filled to 40 bytes so that with checksum and
    // design size the header stays at lh = 12 words.
    std::string scheme = coding_scheme.substr(0, 39);
    put8(b, unsigned(scheme.size()));
    b += scheme;
    b.append(39 - scheme.size(), '\0');
    for (unsigned i = 0; i < chars; i++) {
        // The width index comes from width_index when it is given (at() throws if it has fewer
        // than chars entries); otherwise it is 1 when there are at least two widths, else 0.
        // Height, depth, italic and remainder bytes are 0.
        put8(b, width_index.empty() ? (nw > 1 ? 1 : 0) : width_index.at(i));
        put8(b, 0);
        put8(b, 0);
        put8(b, 0);
    }
    for (std::int32_t w : widths)
        put32(b, std::uint32_t(w));
    // Zero words for the single height, depth and italic entries.
    for (unsigned i = 0; i < nh + nd + ni; i++)
        put32(b, 0);
    for (std::int32_t p : params)
        put32(b, std::uint32_t(p));
    return b;
}

// ---- binary parameter file ----

wst_writer::wst_writer()
    : strings{"include", "output", "layout", "font", "letters", "conversion",
              "NEWPAGE", "NEWLINE", "WORDSPACE", "START", "END", "NONLETTER"}
{
}

unsigned wst_writer::sym(const std::string &name)
{
    // Linear search, so the number of a name is its first position; the constructor's twelve
    // reserved names are always 0..11 (NEWLINE is 7).
    auto it = std::find(strings.begin(), strings.end(), name);
    if (it != strings.end())
        return unsigned(it - strings.begin());
    strings.push_back(name);
    return unsigned(strings.size() - 1);
}

static void pad(std::string &b)
{
    // Pads with zero bytes up to the next multiple of 4.
    while (b.size() % 4)
        b.push_back('\0');
}

static void patch32(std::string &b, std::size_t at, std::uint32_t v)
{
    // Overwrites four bytes in place with v big-endian; this fills header and directory slots that
    // were first written as zeros.
    std::string tmp;
    put32(tmp, v);
    b.replace(at, 4, tmp);
}

std::string wst_writer::bytes()
{
    // Intern every name first: the string section comes first in the file.
    for (auto &o : outputs) {
        sym(o.name);
        for (auto &e : o.entries) {
            sym(e.first);
            sym(e.second);
        }
    }
    for (auto *list : {&fonts, &layouts})
        for (auto &e : *list) {
            sym(e.name);
            for (auto &c : e.codes)
                for (auto &s : c.second)
                    sym(s);
        }
    for (auto &l : letters)
        sym(l);
    for (auto &c : conversions) {
        sym(c.name);
        for (auto &r : c.rules) {
            for (auto &s : r.in)
                sym(s);
            for (auto &s : r.out)
                sym(s);
        }
    }

    // 28-byte header: the bytes w, s, t and 1, then six 32-bit section positions at 4 + 4*field (0
    // strings, 1 conversions, 2 fonts, 3 layouts, 4 outputs, 5 letters), each patched as its
    // section starts.
    std::string b(28, '\0');
    b[0] = 'w';
    b[1] = 's';
    b[2] = 't';
    b[3] = 1;
    auto header = [&](int field, std::size_t pos) { patch32(b, 4 + 4 * field, std::uint32_t(pos)); };

    // Count, total length, count+1 running end offsets from 0, then the texts back to back without
    // separators: "include" and "output" give offsets 0, 7, 13.
    header(0, b.size());
    put16(b, unsigned(strings.size()));
    unsigned total = 0;
    for (auto &s : strings)
        total += unsigned(s.size());
    put16(b, total);
    unsigned off = 0;
    put16(b, 0);
    for (auto &s : strings)
        put16(b, off += unsigned(s.size()));
    for (auto &s : strings)
        b += s;
    pad(b);

    // A directory of count, name numbers and one zeroed 32-bit position per entry, then one padded
    // record per entry in list order, each patched into its directory slot as it is written.
    auto encodings = [&](std::vector<encoding_def> &list, int field) {
        header(field, b.size());
        std::size_t dir = b.size();
        put16(b, unsigned(list.size()));
        for (auto &e : list)
            put16(b, sym(e.name));
        for (std::size_t i = 0; i < list.size(); i++)
            put32(b, 0);
        pad(b);
        for (std::size_t i = 0; i < list.size(); i++) {
            patch32(b, dir + 2 + 2 * list.size() + 4 * i, std::uint32_t(b.size()));
            auto &codes = list[i].codes;
            // chars is one past the highest code whose symbol list is non-empty; in the usual
            // fixture, codes 'a'..'z' give chars 123 and size 26.
            unsigned chars = 0, size = 0;
            for (auto &c : codes)
                if (!c.second.empty()) {
                    chars = std::max(chars, unsigned(c.first) + 1);
                    size += unsigned(c.second.size());
                }
            put16(b, chars);
            put16(b, size);
            unsigned at = 0;
            put16(b, 0);
            // chars+1 running totals starting at 0, so the symbols of code c sit at offsets[c] up
            // to offsets[c+1].
            for (unsigned c = 0; c < chars; c++) {
                auto it = codes.find(int(c));
                at += it == codes.end() ? 0 : unsigned(it->second.size());
                put16(b, at);
            }
            for (unsigned c = 0; c < chars; c++) {
                auto it = codes.find(int(c));
                if (it != codes.end())
                    for (auto &s : it->second)
                        put16(b, sym(s));
            }
            pad(b);
        }
    };
    encodings(fonts, 2);
    encodings(layouts, 3);

    // Same directory layout as the encodings; each output record holds its entry count, the
    // (symbol, text) pairs grouped by bucket, then 258 bucket starts.
    header(4, b.size());
    std::size_t dir = b.size();
    put16(b, unsigned(outputs.size()));
    for (auto &o : outputs)
        put16(b, sym(o.name));
    for (std::size_t i = 0; i < outputs.size(); i++)
        put32(b, 0);
    pad(b);
    for (std::size_t i = 0; i < outputs.size(); i++) {
        patch32(b, dir + 2 + 2 * outputs.size() + 4 * i, std::uint32_t(b.size()));
        auto &entries = outputs[i].entries;
        put16(b, unsigned(entries.size()));
        std::vector<unsigned> starts(258, 0);
        // Each bucket rescans every entry, so within bucket k = symbol % 257 entries keep their
        // input order, and duplicates are all written. starts[k]..starts[k+1] spans bucket k;
        // NEWLINE (7) lands in bucket 7.
        for (unsigned bucket = 0; bucket < 257; bucket++) {
            for (auto &e : entries)
                if (sym(e.first) % 257 == bucket) {
                    put16(b, sym(e.first));
                    put16(b, sym(e.second));
                    starts[bucket + 1]++;
                }
            starts[bucket + 1] += starts[bucket];
        }
        for (unsigned s : starts)
            put16(b, s);
    }
    pad(b);

    // Letters: a count, then the string number of each letter.
    header(5, b.size());
    put16(b, unsigned(letters.size()));
    for (auto &l : letters)
        put16(b, sym(l));
    pad(b);

    // Conversions go last in the file but use header field 1, with the same directory layout as
    // outputs.
    header(1, b.size());
    dir = b.size();
    put16(b, unsigned(conversions.size()));
    for (auto &c : conversions)
        put16(b, sym(c.name));
    for (std::size_t i = 0; i < conversions.size(); i++)
        put32(b, 0);
    pad(b);
    for (std::size_t i = 0; i < conversions.size(); i++) {
        patch32(b, dir + 2 + 2 * conversions.size() + 4 * i, std::uint32_t(b.size()));
        // prefix tree
        std::vector<std::vector<unsigned>> prefix(1);
        // One slot per state: prefix holds the input sequence that reaches it (state 0 is empty),
        // trans its (input, target) edges in first-added order, def its production or 0xFFFF.
        // Looking a state up by its whole prefix lets rules share states: "a b" and "a c" give 0
        // -a-> 1, 1 -b-> 2, 1 -c-> 3.
        std::vector<std::vector<std::pair<unsigned, unsigned>>> trans(1);
        std::vector<unsigned> def(1, 0xFFFF);
        std::vector<std::vector<unsigned>> prods;
        for (auto &r : conversions[i].rules) {
            unsigned from = 0;
            std::vector<unsigned> w;
            for (auto &s : r.in) {
                w.push_back(sym(s));
                auto it = std::find(prefix.begin(), prefix.end(), w);
                unsigned st = unsigned(it - prefix.begin());
                if (it == prefix.end()) {
                    prefix.push_back(w);
                    trans.emplace_back();
                    def.push_back(0xFFFF);
                }
                std::pair<unsigned, unsigned> t{sym(s), st};
                if (std::find(trans[from].begin(), trans[from].end(), t) == trans[from].end())
                    trans[from].push_back(t);
                from = st;
            }
            std::vector<unsigned> out;
            for (auto &s : r.out)
                out.push_back(sym(s));
            // Identical output lists share one production. A later rule with the same input
            // overwrites def of its end state, and a rule with empty input sets def[0].
            auto pit = std::find(prods.begin(), prods.end(), out);
            def[from] = unsigned(pit - prods.begin());
            if (pit == prods.end())
                prods.push_back(out);
        }
        // Counts of states, productions, production symbols and transitions, in the order written.
        unsigned S = unsigned(prefix.size()), P = unsigned(prods.size()), Z = 0, T = 0;
        for (auto &p : prods)
            Z += unsigned(p.size());
        for (auto &t : trans)
            T += unsigned(t.size());
        for (unsigned v : {S, P, Z, T})
            put16(b, v);
        // Two start tables with P+1 and S+1 entries, then the production symbols, the S defaults,
        // and the per-state (input, target) pairs.
        unsigned at = 0;
        put16(b, 0);
        for (auto &p : prods)
            put16(b, at += unsigned(p.size()));
        at = 0;
        put16(b, 0);
        for (auto &t : trans)
            put16(b, at += unsigned(t.size()));
        for (auto &p : prods)
            for (unsigned s : p)
                put16(b, s);
        for (unsigned d : def)
            put16(b, d);
        for (auto &t : trans)
            for (auto &x : t) {
                put16(b, x.first);
                put16(b, x.second);
            }
        // Each transition is written again as (state, input, target), bucketed by ((s*32) &
        // 0xFFFF) ^ input mod 257. Within a bucket, states ascend and each state's edges keep
        // their per-state order; state 1 with input 7 gives 32 ^ 7 = 39, bucket 39.
        std::vector<unsigned> starts(258, 0);
        for (unsigned bucket = 0; bucket < 257; bucket++) {
            for (unsigned s = 0; s < S; s++)
                for (auto &x : trans[s])
                    if ((((s * 32) & 0xFFFF) ^ x.first) % 257 == bucket) {
                        put16(b, s);
                        put16(b, x.first);
                        put16(b, x.second);
                        starts[bucket + 1]++;
                    }
            starts[bucket + 1] += starts[bucket];
        }
        for (unsigned s : starts)
            put16(b, s);
    }
    return b;
}

// ---- running ----

std::string fixture_dir(const std::string &name, const std::map<std::string, std::string> &files)
{
    std::string dir = scratch_dir(name);
    for (auto &f : files)
        write_file(dir + "/" + f.first, f.second);
    return dir;
}

run_result run_wordsift(const std::vector<std::string> &args, const std::string &dir, const std::vector<std::string> &env)
{
    std::vector<std::string> argv{wordsift_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    run_options opt;
    opt.cwd = dir;
    // A fixed environment: the TFM search starts at dir, MKTEXTFM=0 turns off font generation, and
    // ZELMARDIR is passed as it stands. Caller entries are appended after these.
    opt.env = {"TFMFONTS=" + dir + ":", "MKTEXTFM=0", "ZELMARDIR"};
    opt.env.insert(opt.env.end(), env.begin(), env.end());
    return run_command(argv, opt);
}

void compile_par(const std::string &dir, const std::string &name, const std::string &source)
{
    write_file(dir + "/" + name + ".par", source);
    run_result r = run_command({siftcomp_path(), "-q", dir + "/" + name + ".par", dir + "/" + name + ".wst"});
    // A nonzero exit from siftcomp throws, with the compiler's standard error in the message, so a
    // broken fixture stops the test at setup.
    if (r.rc != 0)
        throw std::runtime_error("siftcomp failed on " + name + ": " + r.err);
}
