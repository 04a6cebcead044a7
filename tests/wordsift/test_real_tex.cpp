// Documents typeset by TeX at test time, converted with the real Computer
// Modern metrics through a small compiled table.
#include "common.h"

#include <cctype>
#include <cstdlib>

// Letters and digits print themselves, the OT1 ligatures their letters;
// a hyphen at the end of a line is removed together with the line break.
static std::string cm_par()
{
    std::string out = "(output DEFAULT (NEWLINE 10) (WORDSPACE 32) (NEWPAGE 12) (START) (END)"
                      " (hyphen 45) (period 46) (comma 44) (colon 58)"
                      " (ff (102 102)) (fi (102 105)) (fl (102 108)) (ffi (102 102 105))";
    std::string font = "(font (cmr10 cmtt10 cmbx10 cmr12) (45 hyphen) (46 period) (44 comma) (58 colon)"
                       " (11 ff) (12 fi) (13 fl) (14 ffi)";
    for (int c = 0; c < 128; c++) {
        if (!std::isalnum(c))
            continue;
        std::string name = std::isalpha(c) ? std::string(1, char(c)) : "d" + std::string(1, char(c));
        out += " (" + name + " " + std::to_string(c) + ")";
        font += " (" + std::to_string(c) + " " + name + ")";
    }
    return out + ")\n" + font + ")\n(conversion DEFAULT ((hyphen NEWLINE) ()))\n";
}

// Typesets name.tex (with the given program) in dir; returns the DVI path.
static std::string typeset(const std::string &dir, const std::string &program, const std::string &name,
                           const std::string &source)
{
    write_file(dir + "/" + name + ".tex", source);
    run_options opt;
    opt.cwd = dir;
    run_result r = run_command({"/usr/bin/env", program, "-interaction=batchmode", name + ".tex"}, opt);
    EXPECT_EQ(r.rc, 0) << program << " failed:\n" << r.out;
    return dir + "/" + name + ".dvi";
}

TEST(RealTex, PlainTexDocument)
{
    std::string dir = scratch_dir("real_plain");
    compile_par(dir, "t", cm_par());
    std::string dvi = typeset(dir, "tex", "doc",
                              "\\hsize=3in \\parindent=0pt \\nopagenumbers\n"
                              "Hello world, this is a test of five fine words.\n\n"
                              "Second paragraph in {\\tt typewriter} and AVAST ligatures: office, flow.\n"
                              "\\vfill\\eject\nPage two.\n\\bye\n");
    run_result r = run_wordsift({"-q", "-d", "t", dvi}, dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    // The first glyph lies a line below the top of the page, so the text
    // starts with a line break; "lig-atures" is joined again.
    EXPECT_EQ(r.out, "\nHello world, this is a test of five fine words.\n"
                     "Second paragraph in typewriter and AVAST ligatures: office, flow.\f\n"
                     "Page two.\f");

    r = run_wordsift({"-q", "-n", "-v", "-d", "t", dvi}, dir);
    EXPECT_EQ(r.out, "1:\n1:Hello world, this is a test of five fine words.\n"
                     "1:Second paragraph in typewriter and AVAST ligatures: office, flow.\f\n"
                     "2:Page two.\f");
    EXPECT_EQ(r.err, "[1] [2]\n");
}

TEST(RealTex, LatexDocument)
{
    std::string dir = scratch_dir("real_latex");
    compile_par(dir, "t", cm_par());
    std::string dvi = typeset(dir, "latex", "art",
                              "\\documentclass[12pt]{article}\\pagestyle{empty}\n"
                              "\\begin{document}\nPlain words here, 42 of them.\n\n"
                              "A second paragraph.\n\\end{document}\n");
    run_result r = run_wordsift({"-q", "-d", "t", dvi, "art.txt"}, dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/art.txt"), "\nPlain words here, 42 of them.\nA second paragraph.\f");
}
