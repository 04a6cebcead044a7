// The 16-bit limits of the format: refused with a message and an empty
// output file beyond them, accepted up to them.
#include "helpers.h"

#include <gtest/gtest.h>

namespace {

std::string repeat(const std::string &s, int n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

// Entries of a layout or font statement giving n symbols in all (lists of
// up to 256 symbols from code 0 on).
std::string encoding_entries(int n)
{
    std::string s;
    for (int c = 0; n > 0; c++, n -= 256)
        s += " (" + std::to_string(c) + " (" + repeat(" a", n > 256 ? 256 : n) + "))";
    return s;
}

const std::string limit_note = " (at most 65535 fit in a binary parameter file)\n";

} // namespace

TEST(Limits, RefusedBeyondTheFormat)
{
    // 258 names of 254 bytes: more than 65535 bytes of string text.
    std::string text;
    for (int i = 0; i < 258; i++)
        text += " " + std::string(250, 'n') + std::to_string(1000 + i);
    // 257 rules of 256 input symbols: 65793 states.
    std::string states = "(conversion big";
    for (int i = 0; i < 257; i++)
        states += " ((r" + std::to_string(i) + repeat(" x", 255) + ") y)";
    states += ")\n";
    // 65536 rules with distinct two-symbol outputs: 65536 productions.
    std::string prods = "(conversion many";
    for (int i = 0; i < 256; i++)
        for (int j = 0; j < 256; j++)
            prods += " (a (s" + std::to_string(i) + " s" + std::to_string(j) + "))";
    prods += ")\n";
    // 257 rules with distinct outputs of 256 symbols: 65792 production symbols.
    std::string symbols = "(conversion long";
    for (int i = 0; i < 257; i++)
        symbols += " (r" + std::to_string(i) + " (s" + std::to_string(i) + repeat(" x", 255) + "))";
    symbols += ")\n";
    // 257 font statements of 256 equal names: 65792 font table entries.
    std::string fonts;
    for (int i = 0; i < 257; i++)
        fonts += "(font (" + repeat(" f" + std::to_string(i), 256) + "))\n";

    const struct {
        std::string src, err;
    } cases[] = {
        {"(letters" + text + ")", "siftcomp: Too many bytes of string text" + limit_note},
        {"(letters" + repeat(" A", 65536) + ")", "siftcomp: Too many letters" + limit_note},
        {"(layout L" + encoding_entries(65536) + ")", "siftcomp: Too many symbols in layout table `L'" + limit_note},
        {"(font (F G)" + encoding_entries(65536) + ")", "siftcomp: Too many symbols in font table `G'" + limit_note},
        {fonts, "siftcomp: Too many font tables" + limit_note},
        {"(conversion ok (a b))\n" + states, "siftcomp: Too many states in conversion table `big'" + limit_note},
        {prods, "siftcomp: Too many productions in conversion table `many'" + limit_note},
        {symbols, "siftcomp: Too many production symbols in conversion table `long'" + limit_note},
    };
    std::string dir = scratch_dir("limits_refused");
    for (const auto &c : cases) {
        write_file(dir + "/big.par", c.src);
        run_result r = run_siftcomp({"-q", "big.par"}, dir);
        EXPECT_EQ(r.rc, 3) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(dir + "/big.wst"), "") << c.err;
    }
}

TEST(Limits, AcceptedUpToTheFormat)
{
    // 65535 letters; an encoding of 65535 symbols; an automaton of 65535
    // states; the string text filled to 65535 bytes.
    std::string states = "(conversion big";
    for (int i = 0; i < 255; i++)
        states += " ((r" + std::to_string(i) + repeat(" x", 255) + ") y)";
    states += " ((q" + repeat(" x", 253) + ") y))\n";
    std::string src = "(letters" + repeat(" A", 65535) + ")\n(layout L" + encoding_entries(65535) + ")\n" + states +
                      "(output pad (P))\n";
    compiled probe = compile_text(src + "(output more pad)");
    ASSERT_EQ(probe.rc, 0) << probe.err;
    wst_file p = wst_read(probe.bytes);
    unsigned long used = 0;
    for (const std::string &s : p.strings)
        used += s.size();
    // Pad the string text to exactly 65535 bytes with names of up to 255.
    unsigned long left = 65535 - used;
    int k = 0;
    src += "(output more pad";
    while (left > 0) {
        std::string name = std::to_string(1000 + k++);
        name = left > 255 ? std::string(250 - name.size(), 'z') + name : std::string(left, 'y');
        src += " (" + name + ")";
        left -= name.size();
    }
    src += ")\n";

    std::string dir = scratch_dir("limits_accepted");
    write_file(dir + "/max.par", src);
    run_result r = run_siftcomp({"-q", "max.par"}, dir);
    ASSERT_EQ(r.rc, 0) << r.err;
    wst_file f = check_file(dir + "/max.wst");
    unsigned long text = 0;
    for (const std::string &s : f.strings)
        text += s.size();
    EXPECT_EQ(text, 65535u);
    EXPECT_EQ(f.letters.size(), 65535u);
    EXPECT_EQ(f.outputs.at(0).entries.size(), 1u + k);
    EXPECT_EQ(f.layout_encodings.at(0).symbols.size(), 65535u);
    EXPECT_EQ(f.automata.at(0).state_count, 65535u);
    EXPECT_EQ(f.automata.at(0).trans_count, 65534u);
}
