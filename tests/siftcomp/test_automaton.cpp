// Automaton construction: numbering, default productions, listing, buckets.
#include "helpers.h"

#include "wst_format.h"

#include <gtest/gtest.h>

TEST(Automaton, PrefixTreeDefaultsAndListing)
{
    // States are numbered in order of first appearance: a b gives 1 and 2, a c adds 3, and d adds
    // 4. The repeated (a b) gives state 2 the new production z as p3, while x stays as p0 with no
    // state using it.
    compiled c = compile_text("(conversion t ((a b) x) ((a c) y) (d ()) ((a b) z))", true);
    ASSERT_EQ(c.rc, 0) << c.err;
    EXPECT_EQ(wst_problems(c.bytes), "");
    wst_file f = wst_read(c.bytes);
    EXPECT_EQ(describe_automaton(f, 0),
              "0: a>1 d>4\n1: b>2 c>3\n2: def=3\n3: def=1\n4: def=2\n"
              "p0: (x)\np1: (y)\np2: ()\np3: (z)\n");
    // The -D listing shows only transitions, each with the path that leads to the state (END for
    // state 0) and the input symbol; a state without transitions prints just its header.
    EXPECT_EQ(c.listing,
              "State 0:\n"
              "END & <a> -> 1\n"
              "END & <d> -> 4\n"
              "\n"
              "State 1:\n"
              "(<a>) & <b> -> 2\n"
              "(<a>) & <c> -> 3\n"
              "\n"
              "State 2:\n\nState 3:\n\nState 4:\n\n");
}

TEST(Automaton, DefaultProductionsAndSharing)
{
    // Each case compiles one table t and pictures its only automaton. Productions are shared by
    // equal output lists, and a state's default comes from the last rule that ends there.
    const struct {
        std::string rules, picture;
    } cases[] = {
        // No rules: one state, nothing else.
        {"", "0:\n"},
        // Empty outputs share one production.
        {"(a) (b ()) (c)", "0: a>1 b>2 c>3\n1: def=0\n2: def=0\n3: def=0\np0: ()\n"},
        // Equal outputs share a production whatever the inputs.
        {"(a (x y)) ((b c) (x y))", "0: a>1 b>2\n1: def=0\n2: c>3\n3: def=0\np0: (x y)\n"},
        // (a b) inherits nothing from (a).
        {"(a x) ((a b c) y)", "0: a>1\n1: b>2 def=0\n2: c>3\n3: def=1\np0: (x)\np1: (y)\n"},
        // The later rule of an input wins; the earlier production stays.
        {"(a x) (a y) (a x)", "0: a>1\n1: def=1\np0: (x)\np1: (y)\n"},
        // Reserved symbols are ordinary symbols here.
        {"((START END) NEWLINE)", "0: START>1\n1: END>2\n2: def=0\np0: (NEWLINE)\n"},
    };
    for (const auto &c : cases) {
        wst_file f = compile_valid("(conversion t " + c.rules + ")");
        EXPECT_EQ(describe_automaton(f, 0), c.picture) << c.rules;
    }
}

TEST(Automaton, EmptyTableSectionIs532Bytes)
{
    // Each empty table is one state: 8 bytes of counts, then prod_offsets, trans_offsets and
    // def_output for that state, then 516 zero bytes of hash_offset.
    compiled c = compile_text("(conversion t) (conversion u)");
    ASSERT_EQ(c.rc, 0);
    wst_file f = wst_read(c.bytes);
    ASSERT_EQ(f.automata.size(), 2u);
    std::string expected("\x00\x01\x00\x00\x00\x00\x00\x00"   // counts
                         "\x00\x00"                           // prod_offsets
                         "\x00\x00\x00\x00"                   // trans_offsets
                         "\xff\xff",                          // def_output
                         16);
    expected += std::string(516, '\0');                       // hash_offset
    EXPECT_EQ(c.bytes.substr(f.automata[0].pos, 532), expected);
    // Sections follow each other with no gap, and the second one ends the file.
    EXPECT_EQ(f.automata[1].pos, f.automata[0].pos + 532);
    EXPECT_EQ(c.bytes.size(), f.automata[1].pos + 532);
}

TEST(Automaton, EqualTablesGiveEqualSections)
{
    // u names t and v repeats t's rules, so all three sections must be byte-identical.
    compiled c = compile_text("(conversion t ((a b) x) (c ())) (conversion u t) (conversion v ((a b) x) (c ()))");
    ASSERT_EQ(c.rc, 0);
    wst_file f = wst_read(c.bytes);
    ASSERT_EQ(f.automata.size(), 3u);
    std::string first = c.bytes.substr(f.automata[0].pos, f.automata[0].size);
    EXPECT_EQ(c.bytes.substr(f.automata[1].pos, f.automata[1].size), first);
    EXPECT_EQ(c.bytes.substr(f.automata[2].pos, f.automata[2].size), first);
}

TEST(Automaton, StateAbove2048BucketsWithThe16BitCut)
{
    // States 1..2099 from single-symbol rules, state 2100 = (m) with its
    // transition on NEWLINE (string 7), and more states up to 3000.
    std::string src = "(conversion t";
    // s1..s2099 take states 1..2099, m takes 2100 and its NEWLINE step takes 2101, so the last
    // loop starts at s2102 to give 2102..2999: 3000 states with state 0.
    for (int i = 1; i <= 2099; i++)
        src += " (s" + std::to_string(i) + ")";
    src += " ((m NEWLINE) x)";
    for (int i = 2102; i < 3000; i++)
        src += " (s" + std::to_string(i) + ")";
    src += ")";
    wst_file f = compile_valid(src);
    const wst_automaton &a = f.automata.at(0);
    ASSERT_EQ(a.state_count, 3000u);
    ASSERT_EQ(a.transitions(2100), (std::vector<std::array<unsigned, 2>>{{7, 2101}}));
    unsigned b = 129;
    // The bucket is asserted first, so the scan below searches the range the shared trans_bucket
    // function picks for state 2100 on symbol 7.
    ASSERT_EQ(sift::trans_bucket(2100, 7), b);
    bool found = false;
    // Bucket b holds the entries hashed[hash_offset[b]] up to but not including
    // hashed[hash_offset[b + 1]], each as (state, symbol, target).
    for (unsigned k = a.hash_offset[b]; k < a.hash_offset[b + 1]; k++)
        if (a.hashed[k] == std::array<unsigned, 3>{2100, 7, 2101})
            found = true;
    EXPECT_TRUE(found);
}
