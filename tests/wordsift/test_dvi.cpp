// Walking DVI files: preamble, commands, the position stack and the errors.
#include "common.h"

TEST(Dvi, PlainTextWithSpacesAndPages)
{
    dvi_writer d = doc_start();
    d.text("ab").right(200000).text("cd").down(655360).text("ef").eop().bop({2}).text("g").eop().post();
    std::string dir = basic_dir("dvi_plain", d.b);
    run_result r = convert(dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "ab cd\nef|g|");
    EXPECT_EQ(r.err, "");
}

struct dvi_error_case {
    const char *what;
    std::string dvi;
    std::string out;
    std::string message;
    int rc;
};

static std::string pushes(int n)
{
    dvi_writer d = doc_start();
    for (int i = 0; i < n; i++)
        d.push();
    for (int i = 0; i < n; i++)
        d.pop();
    d.text("a").eop().post();
    return d.b;
}

TEST(Dvi, Errors)
{
    std::string page1 = doc_start().text("ab").eop().bop({2}).text("cd").b;
    const dvi_error_case cases[] = {
        {"empty file", "", "", "EOF reached on DVI file", 5},
        // Both identification bytes are read before either is judged.
        {"one byte", "x", "", "EOF reached on DVI file", 5},
        {"one byte 247", "\xF7", "", "EOF reached on DVI file", 5},
        {"wrong identification", std::string("\xF7\x03", 2) + std::string(20, '\0'), "", "Input file is not a DVI file", 5},
        {"not pre", std::string("\x01\x02", 2), "", "Input file is not a DVI file", 5},
        {"cut in the preamble", std::string("\xF7\x02\x01", 3), "", "EOF reached on DVI file", 5},
        {"cut in the second page", page1, "ab|cd", "EOF reached on DVI file", 5},
        {"cut inside a command", page1 + "\x92\x00", "ab|cd", "EOF reached on DVI file", 5},
        {"pre among the commands", page1 + "\xF7", "ab|cd", "Invalid DVI file", 5},
        {"undefined command 249", page1 + "\xF9", "ab|cd", "Invalid DVI file", 5},
        {"undefined command 255", page1 + "\xFF", "ab|cd", "Invalid DVI file", 5},
        {"65 pushes", pushes(65), "", "Position stack overflow", 5},
        {"pop with nothing pushed", doc_start().text("a").pop().b, "a", "Position stack underflow", 5},
        {"font never defined", doc_start().text("a").fnt(7).b, "a", "Font 7 not defined", 5},
        {"zero numerator", dvi_writer().pre(0).post().b, "", "Invalid DVI file (numerator or denominator not positive)", 5},
        {"negative denominator", dvi_writer().pre(25400000, -5).post().b, "",
         "Invalid DVI file (numerator or denominator not positive)", 5},
    };
    for (const dvi_error_case &c : cases) {
        std::string dir = basic_dir("dvi_errors", c.dvi);
        run_result r = convert(dir);
        EXPECT_EQ(r.rc, c.rc) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, "\n*** " + c.message + "\n") << c.what;
    }
}

TEST(Dvi, StackSpecialsAndTrailingBytes)
{
    // 64 nested pushes are fine; a page may leave records for the next.
    std::string dir = basic_dir("dvi_stack", pushes(64));
    EXPECT_EQ(convert(dir).out, "a|");

    dvi_writer d = doc_start();
    d.push().text("a").eop().bop({2}).pop().text("a").special(std::string("\xF7\xFF junk", 7));
    d.cmd(239).cmd(3).b += "xyz";   // xxx1 with 3 bytes
    d.cmd(138).text("b").eop().post();
    d.b += "\xFF\xFF garbage after the postamble";
    dir = basic_dir("dvi_specials", d.b);
    run_result r = convert(dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    // After pop the position is back at the start of "a": a left jump of one
    // glyph width, too small for a word space.
    EXPECT_EQ(r.out, "a|ab|");
}

TEST(Dvi, StoredMovesRepeat)
{
    // w, x, y and z keep their amounts independently; the 0 forms repeat them.
    dvi_writer d = doc_start();
    d.text("a").cmd(148).cmd(0).text("b");   // w1 0: no move
    d.cmd(150);                              // w3 122880
    put24(d.b, 122880);
    d.text("c").cmd(153).cmd(5).text("d").cmd(147).text("e").cmd(152).text("f");
    d.cmd(164);                               // y3 655360
    put24(d.b, 655360);
    d.text("g").cmd(167).cmd(1).text("h").cmd(161).text("i").cmd(166).text("j");
    d.eop().post();
    std::string dir = basic_dir("dvi_moves", d.b);
    run_result r = convert(dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "ab cd ef\ngh\nij|");
}
