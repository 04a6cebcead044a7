// What the statements leave in the tables, seen through the written file.
#include "helpers.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// symbol text -> output text of output table name.
std::map<std::string, std::string> output_map(const wst_file &f, const std::string &name)
{
    std::map<std::string, std::string> m;
    int k = f.find(f.output_dir, name);
    // On a missing table the failure is recorded and an empty map is returned, so the test
    // continues.
    EXPECT_GE(k, 0) << name;
    if (k >= 0)
        for (const auto &e : f.outputs[k].entries)
            m[f.strings[e[0]]] = f.strings[e[1]];
    return m;
}

std::string texts(const wst_file &f, const std::vector<unsigned> &symbols)
{
    std::string s;
    for (unsigned sym : symbols)
        s += (s.empty() ? "" : " ") + f.strings.at(sym);
    return s;
}

std::vector<std::string> names(const wst_file &f, const std::vector<wst_entry> &dir)
{
    std::vector<std::string> v;
    for (const wst_entry &e : dir)
        v.push_back(f.strings.at(e.name));
    return v;
}

} // namespace

TEST(Parser, EveryStatementKindWithAnInclude)
{
    std::string dir = scratch_dir("parser_example");
    // The included statements run after those of ex.par, so x is the last letter and extra is the
    // newest output table.
    write_file(dir + "/extra.txt", "(letters x)\n(output extra ascii)\n");
    write_file(dir + "/ex.par",
               "(output ascii (A 65) (B 66) (ae (97 101)) (NEWLINE 10) (WORDSPACE 32))\n"
               "(output latin1 ascii (ae 230))\n"
               "(layout base (65 A) (66 B) (12 (f i)))\n"
               "(font (cmr10 cmr12) base (66))\n"
               "(letters A B a b f i)\n"
               "(conversion join ((f i) (f i)) (A B))\n"
               "(conversion more join (A B) (x ()))\n"
               "(include extra.txt)\n");
    run_result r = run_siftcomp({"-q", "ex.par"}, dir);
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "");
    wst_file f = check_file(dir + "/ex.wst");

    const std::map<std::string, std::string> ascii{
        {"A", "A"}, {"B", "B"}, {"ae", "ae"}, {"NEWLINE", "\n"}, {"WORDSPACE", " "}};
    std::map<std::string, std::string> latin1 = ascii;
    latin1["ae"] = "\xe6";
    EXPECT_EQ(output_map(f, "ascii"), ascii);
    EXPECT_EQ(output_map(f, "latin1"), latin1);
    EXPECT_EQ(output_map(f, "extra"), ascii);
    EXPECT_EQ(names(f, f.output_dir), (std::vector<std::string>{"extra", "latin1", "ascii"}));

    ASSERT_EQ(names(f, f.layouts), std::vector<std::string>{"base"});
    const wst_encoding &base = f.layout_encodings[0];
    // chars is one past the highest defined code: 66 + 1 = 67. Compare 255 giving 256 and 0 giving
    // 1 below.
    EXPECT_EQ(base.chars, 67u);
    EXPECT_EQ(texts(f, base.list(65)), "A");
    EXPECT_EQ(texts(f, base.list(66)), "B");
    EXPECT_EQ(texts(f, base.list(12)), "f i");
    // The four symbols are A, B, f and i.
    EXPECT_EQ(base.symbols.size(), 4u);

    // The last name of the statement comes first; both share one record.
    ASSERT_EQ(names(f, f.fonts), (std::vector<std::string>{"cmr12", "cmr10"}));
    EXPECT_EQ(f.fonts[0].pos, f.fonts[1].pos);
    const wst_encoding &font = f.font_encodings[0];
    EXPECT_EQ(font.chars, 66u);
    EXPECT_EQ(texts(f, font.list(65)), "A");
    // The font's own (66) with an empty list overrides B from base.
    EXPECT_EQ(texts(f, font.list(66)), "");
    EXPECT_EQ(texts(f, font.list(12)), "f i");

    EXPECT_EQ(texts(f, f.letters), "A B a b f i x");

    ASSERT_EQ(names(f, f.conversion_dir), (std::vector<std::string>{"join", "more"}));
    // (f i) takes states 1 and 2, and A takes state 3. Each end state holds the number of its
    // distinct output.
    EXPECT_EQ(describe_automaton(f, 0), "0: f>1 A>3\n1: i>2\n2: def=0\n3: def=1\np0: (f i)\np1: (B)\n");
    EXPECT_EQ(describe_automaton(f, 1),
              "0: f>1 A>3 x>4\n1: i>2\n2: def=0\n3: def=1\n4: def=2\np0: (f i)\np1: (B)\np2: ()\n");
}

TEST(Parser, OutputTables)
{
    const struct {
        std::string src;
        std::map<std::string, std::string> table;   // of output table x
    } cases[] = {
        {"(output x)", {}},
        {"(output x (A))", {{"A", ""}}},
        {"(output x (A ()))", {{"A", ""}}},
        {"(output x (A 65) (A 66))", {{"A", "B"}}},
        {"(output x (A (65 66)))", {{"A", "AB"}}},
        {"(<output> x (A `a))", {{"A", "a"}}},
        {"(output y (A 65) (B 66)) (output x y (A 67))", {{"A", "C"}, {"B", "B"}}},
        {"(output y (A 65)) (output x (A 66) y)", {{"A", "A"}}},
        {"(output x (A (0 65 0)))", {{"A", std::string("\0A\0", 3)}}},
        {"(conversion x) (output x (B 66))", {{"B", "B"}}},
    };
    for (const auto &c : cases) {
        wst_file f = compile_valid(c.src);
        EXPECT_EQ(output_map(f, "x"), c.table) << c.src;
    }
}

TEST(Parser, OutputEntriesKeepFirstAppearanceWithinABucket)
{
    // "conversion" is string 5; after 249 fillers and o, Y becomes string
    // 262: both fall into bucket 5.
    std::string src = "(letters";
    for (int i = 0; i < 249; i++)
        src += " f" + std::to_string(i);
    src += ")\n(output o (Y 1) (B 2) (conversion 3) (Y 4))";
    wst_file f = compile_valid(src);
    // Y's string number is assumed, as worked out in the comment above; the test relies on it.
    ASSERT_EQ(f.number("Y"), 262u);
    const wst_output &o = f.outputs.at(0);
    // hash_offset[5] is the first entry of bucket 5, and hash_offset[6] minus it is the bucket's
    // entry count.
    unsigned b = o.hash_offset[5];
    ASSERT_EQ(o.hash_offset[6] - b, 2u);
    // Y comes first despite its larger string number because it appeared first. Its redefinition
    // (Y 4) keeps that place and changes only the text.
    EXPECT_EQ(o.entries[b][0], 262u);
    EXPECT_EQ(f.strings[o.entries[b][1]], "\x04");
    EXPECT_EQ(o.entries[b + 1][0], 5u);
}

TEST(Parser, LayoutsAndFonts)
{
    // Code 65 defined with an empty list overrides a referencing layout's
    // entry; codes never defined there leave the referencing layout's own.
    wst_file f = compile_valid("(layout a (65 A) (66 B) (65))\n"
                               "(layout b (65 X) (67 Y) a)\n"
                               "(font (p q p) b (68 (D E)))\n"
                               "(font) (font ())\n"
                               "(layout e)\n"
                               "(layout z (255 Z))\n"
                               "(layout c (0 (a b c)))\n");
    EXPECT_EQ(names(f, f.layouts), (std::vector<std::string>{"c", "z", "e", "b", "a"}));
    // Layouts are newest first (c, z, e, b, a), so index 3 is b.
    const wst_encoding &b = f.layout_encodings[3];
    // a is referenced after b's own (65 X), and its empty (65) overrides that entry.
    EXPECT_EQ(texts(f, b.list(65)), "");
    EXPECT_EQ(texts(f, b.list(66)), "B");
    EXPECT_EQ(texts(f, b.list(67)), "Y");
    EXPECT_EQ(b.chars, 68u);

    // "(p q p)" reversed reads the same. "(font)" and "(font ())" add no entries.
    ASSERT_EQ(names(f, f.fonts), (std::vector<std::string>{"p", "q", "p"}));
    EXPECT_EQ(f.fonts[0].pos, f.fonts[2].pos);
    EXPECT_EQ(f.fonts[0].pos, f.fonts[1].pos);
    // Code 68 comes from the font's own entry and code 67 from layout b.
    EXPECT_EQ(texts(f, f.font_encodings[0].list(68)), "D E");
    EXPECT_EQ(texts(f, f.font_encodings[0].list(67)), "Y");

    // All lists empty: chars 0 and a single offset.
    const wst_encoding &e = f.layout_encodings[2];
    EXPECT_EQ(e.chars, 0u);
    // offsets has chars + 1 cumulative symbol counts. With chars 0 that is just {0}.
    EXPECT_EQ(e.offsets, std::vector<unsigned>{0});
    // Only code 255: chars 256, the first 256 offsets 0.
    const wst_encoding &z = f.layout_encodings[1];
    EXPECT_EQ(z.chars, 256u);
    std::vector<unsigned> z_offsets(256, 0);
    z_offsets.push_back(1);
    EXPECT_EQ(z.offsets, z_offsets);
    // Only code 0: chars 1 and the offsets 0 and 3.
    const wst_encoding &c = f.layout_encodings[0];
    EXPECT_EQ(c.chars, 1u);
    // Code 0 holds three symbols, so the counts run 0, 3.
    EXPECT_EQ(c.offsets, (std::vector<unsigned>{0, 3}));
}
