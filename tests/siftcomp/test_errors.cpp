// Every message of a malformed parameter file, with file, line and exit
// code; includes and their line numbers.
#include "helpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// names(3, "n") gives " n0 n1 n2", each name with a leading space, ready to go inside a list.
std::string names(int n, const std::string &prefix)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += " " + prefix + std::to_string(i);
    return s;
}

// repeat(" 1", 257) makes 257 codes, one more than the 256 accepted in AcceptedLimitsOfLists.
std::string repeat(const std::string &s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

} // namespace

TEST(Errors, MalformedParameterFiles)
{
    // Each source is written to t.par and compiled with -q. Its message must be the whole of
    // standard error after the file name, with exit code 3. Token errors come first, then
    // statement errors grouped by keyword: output, layout, font, letters, conversion.
    const struct {
        // The message begins with the line number, counted from 1 in the file where the error was
        // found.
        std::string src, message;   // message after "t.par:"
    } cases[] = {
        // tokens
        {"(output x <a\n>)", "1: String not terminated"},
        {"(output x (A 65)\n(B 66) 1a)", "2: Invalid digit"},
        {"(output x (A 256))", "1: Number out of range"},
        {"(output x (A `\t))", "1: Invalid quoted character"},
        {"(output x \x80)", "1: Invalid string character"},
        {"(output " + std::string(256, 'x') + ")", "1: String too long"},
        // statements
        {"\n\nx", "3: `(' expected"},
        {"(output x))", "1: `(' expected"},
        {"()", "1: Keyword expected"},
        {"(Output x)", "1: Unknown keyword"},
        {"(include (", "1: Include file name or `)' expected"},
        {"(output)", "1: Output table name expected"},
        {"(output x)\n(output x)", "2: Redefinition of output table"},
        {"(output x (65))", "1: Character name expected"},
        {"(output x (A (65 B)))", "1: Character code or `)' expected"},
        {"(output x (A (" + repeat(" 1", 257) + ")))", "1: Too many character codes"},
        {"(output x (A 65 66))", "1: `)' expected"},
        {"(output x (A \" ))", "1: `)' expected"},
        {"(output x y)", "1: Output table `y' not found"},
        {"(output x x)", "1: Output table `x' not found"},
        {"(output x 65)", "1: `(' or `)' or output table name expected"},
        {"(output x\n", "2: `(' or `)' or output table name expected"},
        {"(layout)", "1: Layout table name expected"},
        {"(layout a)\n(layout a)", "2: Redefinition of layout table"},
        {"(font (a 65))", "1: Font table name or `)' expected"},
        {"(font a)\n(font (b a))", "2: Redefinition of font table"},
        {"(layout a (A))", "1: Character code expected"},
        {"(layout a (65 (A 66)))", "1: Character name or `)' expected"},
        {"(layout a (65 (" + names(257, "n") + ")))", "1: List too long"},
        {"(layout a (65 A B))", "1: `)' expected"},
        {"(layout a b)", "1: Layout table `b' not found"},
        {"(font f (1 a)) (layout a f)", "1: Layout table `f' not found"},
        {"(layout a 65)", "1: `(' or `)' or layout table name expected"},
        {"(font a (1 x)", "1: `(' or `)' or layout table name expected"},
        {"(letters A 65)", "1: Character name or `)' expected"},
        {"(conversion)", "1: Conversion table name expected"},
        {"(conversion c)\n(conversion c)", "2: Redefinition of conversion table"},
        {"(conversion c (() B))", "1: Character name expected"},
        {"(conversion c ((65) B))", "1: Character name expected"},
        {"(conversion c ((A 65) B))", "1: Character name or `)' expected"},
        {"(conversion c (A (B 65)))", "1: Character name or `)' expected"},
        {"(conversion c (65 B))", "1: Character name or `(' expected"},
        {"(conversion c d)", "1: Conversion table `d' not found"},
        {"(conversion c 65)", "1: `(' or `)' or conversion table name expected"},
        {"(conversion c (A B C))", "1: `)' expected"},
        // a newline behind a number is counted when it is read again
        {"(output x\n(A 65\n) 12)", "3: `(' or `)' or output table name expected"},
    };
    // One directory and one t.par serve all cases, and t.par is overwritten on each pass.
    std::string dir = scratch_dir("errors_table");
    for (const auto &c : cases) {
        write_file(dir + "/t.par", c.src);
        run_result r = run_siftcomp({"-q", "t.par"}, dir);
        EXPECT_EQ(r.rc, 3) << c.src;
        EXPECT_EQ(r.err, "t.par:" + c.message + "\n") << c.src;
        // Nothing is written before the whole file is parsed.
        EXPECT_EQ(read_file(dir + "/t.wst"), "") << c.src;
    }
}

TEST(Errors, AcceptedLimitsOfLists)
{
    // These are the largest accepted sizes, one below each refused case: 256 codes, 256 names in a
    // layout or conversion list, and a 255-character name.
    std::string codes;
    for (int i = 0; i < 256; i++)
        codes += " " + std::to_string(i);
    wst_file f = compile_valid("(output x (A (" + codes + ")))\n(layout l (65 (" + names(256, "n") + ")))\n" +
                               "(conversion c ((" + names(256, "n") + ") (" + names(256, "m") + ")))\n" +
                               "(output " + std::string(255, 'y') + ")");
    // The 256 codes of A are stored as one string of 256 bytes.
    EXPECT_EQ(f.strings.at(f.outputs.at(1).entries.at(0)[1]).size(), 256u);
    EXPECT_EQ(f.layout_encodings.at(0).symbols.size(), 256u);
    // A 256-symbol conversion input makes a chain of 256 states after state 0, 257 in all.
    EXPECT_EQ(f.automata.at(0).state_count, 257u);
}

TEST(Errors, IncludesAndTheirLineNumbers)
{
    std::string dir = scratch_dir("errors_include");
    write_file(dir + "/good.inc", "% defines a\n(output a (A 65))\n");
    write_file(dir + "/bad.inc", "\n\n(output b (A 1a))\n");
    write_file(dir + "/open.inc", "(output c (A 65)\n");
    struct {
        std::string main, err;
        int rc;
    } cases[] = {
        {"(include good.inc)\n(output d a)\n", "", 0},
        {"(include good.inc good.inc)", "good.inc:2: Redefinition of output table\n", 3},
        {"\n(include bad.inc)", "bad.inc:3: Invalid digit\n", 3},
        {"(include good.inc)\n\n(output d a x)", "t.par:3: Output table `x' not found\n", 3},
        {"(include open.inc)", "open.inc:2: `(' or `)' or output table name expected\n", 3},
        {"(include\n missing.inc)", "siftcomp: Cannot open input file `missing.inc'\n", 2},
        {"(include -)", "siftcomp: Cannot open input file `-'\n", 2},
        {"\n(include t.par)", "t.par:2: Include files nested too deeply\n", 3},
    };
    for (const auto &c : cases) {
        write_file(dir + "/t.par", c.main);
        run_result r = run_siftcomp({"-q", "t.par"}, dir);
        EXPECT_EQ(r.rc, c.rc) << c.main;
        EXPECT_EQ(r.err, c.err) << c.main;
        // Only the successful case has an output file to check.
        if (c.rc == 0)
            check_file(dir + "/t.wst");
    }
}

TEST(Errors, EightFilesOpenAtOnceButNotNine)
{
    std::string dir = scratch_dir("errors_depth");
    // f0 includes f1, ..., f7 includes f8: nine files.
    for (int i = 0; i < 8; i++)
        write_file(dir + "/f" + std::to_string(i), "\n(include f" + std::to_string(i + 1) + ")\n(letters l" +
                                                       std::to_string(i) + ")\n");
    write_file(dir + "/f8", "(letters deep)\n");
    run_result nine = run_siftcomp({"-q", "f0", "out"}, dir);
    EXPECT_EQ(nine.rc, 3);
    EXPECT_EQ(nine.err, "f7:2: Include files nested too deeply\n");

    // f7 no longer includes anything, so at most eight files are open at once.
    write_file(dir + "/f7", "(letters l7)\n");
    run_result eight = run_siftcomp({"-q", "f0", "out"}, dir);
    ASSERT_EQ(eight.rc, 0) << eight.err;
    wst_file f = check_file(dir + "/out.wst");
    std::string letters;
    for (unsigned s : f.letters)
        letters += f.strings[s] + " ";
    // Letters come in the order they are read: each file's include comes before its own letters
    // statement, so the deepest file's letter comes first.
    EXPECT_EQ(letters, "l7 l6 l5 l4 l3 l2 l1 l0 ");
}

TEST(Errors, ReadErrorOfAnInputFile)
{
    std::string dir = scratch_dir("errors_read");
    mkdir((dir + "/d").c_str(), 0755);
    // A directory can be opened but not read, so it gives the read error with exit code 2, whether
    // it is the main file or an include.
    run_result r = run_siftcomp({"-q", "d"}, dir);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err, "siftcomp: Error reading data file d\n");
    write_file(dir + "/t.par", "(include d)");
    r = run_siftcomp({"-q", "t.par"}, dir);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err, "siftcomp: Error reading data file d\n");
}
