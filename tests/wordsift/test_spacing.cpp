// Word spaces, line breaks and pages rebuilt from glyph positions.
#include "common.h"

// "a", then the moves, then "b", in the 10 pt font (word_space 122880,
// back_space 943718, vert_space 589824, glyph width 327680).
static std::string gap(std::int32_t right, std::int32_t down)
{
    dvi_writer d = doc_start();
    d.text("a");
    // A zero move is left out, so the document holds no right or down command at all and the
    // glyphs touch, since "a" ends where "b" begins.
    if (right)
        d.right(right);
    if (down)
        d.down(down);
    d.text("b").eop().post();
    return d.b;
}

// Each threshold is checked at its value and one unit short of it. Examples: 122880 right is a
// space, but 122879 is not. -943718 back is a space, but -943717 is not. A move of 589824 down or
// up is a line break, but 589823 is not. When both moves count, the break wins over the space.
TEST(Spacing, GapsAroundEachThreshold)
{
    struct {
        std::int32_t right, down;
        const char *out;
    } cases[] = {
        {0, 0, "ab|"},
        {122880, 0, "a b|"},
        {122879, 0, "ab|"},
        {-943718, 0, "a b|"},
        {-943717, 0, "ab|"},
        {0, 589824, "a\nb|"},
        {0, -589824, "a\nb|"},
        {500000, 589824, "a\nb|"},
        {0, 589823, "ab|"},
        {122880, 589823, "a b|"},
    };
    for (auto &c : cases) {
        // All cases reuse one directory name, each one writing its own document.
        std::string dir = basic_dir("spacing_thresholds", gap(c.right, c.down));
        run_result r = convert(dir);
        EXPECT_EQ(r.out, c.out) << c.right << " " << c.down << r.err;
    }
    // -w and -y scale the thresholds.
    std::string dir = basic_dir("spacing_factors", gap(122880, 0));
    // With 1.5 the word threshold becomes 122880 * 1.5 = 184320, so the gap of 122880 no longer
    // makes a space.
    EXPECT_EQ(convert(dir, {"-w", "1.5"}).out, "ab|");
    write_file(dir + "/in.dvi", gap(0, 589824));
    // With -y 1 the vertical threshold is 655360 * 1.0 rather than 655360 * 0.9 = 589824. A drop
    // of 589824 then falls below it and joins the glyphs.
    EXPECT_EQ(convert(dir, {"-y", "1"}).out, "ab|");
}

TEST(Spacing, GlyphsRulesAndFonts)
{
    struct {
        const char *what;
        std::string dvi;
        const char *out;
    } cases[] = {
        {"put then set at the same place", doc_start().put('a').text("b").eop().post().b, "ab|"},
        {"set_rule widens the gap", doc_start().text("a").rule(10, 200000).text("b").eop().post().b, "a b|"},
        {"put_rule does not move", doc_start().text("a").rule(10, 200000, false).text("b").eop().post().b, "ab|"},
        {"code 300 only decides spacing", doc_start().text("a").set(300).text("b").eop().post().b, "ab|"},
        {"negative code neither prints nor moves", doc_start().text("a").set(-2).text("b").eop().post().b, "ab|"},
        {"glyph before any font", dvi_writer().pre().bop().text("x").fnt_def(1, "tf").fnt(1).text("a").eop().post().b, "a|"},
        // The 5 pt font has word_space 61440; a gap of 70000 between the fonts
        // is a word space in either order.
        {"smaller word space of two fonts",
         doc_start().fnt_def(2, "tf", 327680, 327680).text("a").fnt(2).right(70000).text("b").fnt(1).right(70000).text("c").eop().post().b,
         "a b c|"},
        {"empty pages", doc_start().eop().bop().eop().post().b, "||"},
        // The first glyph of the document is a line below the top.
        {"first glyph low on the page", dvi_writer().pre().bop().fnt_def(1, "tf").fnt(1).down(655360).text("a").eop().post().b, "\na|"},
        // The first glyph of a page is measured from the last of the previous.
        {"pages carry positions", doc_start().text("a").eop().bop().text("b").eop().post().b, "a|b|"},
    };
    for (auto &c : cases) {
        std::string dir = basic_dir("spacing_glyphs", c.dvi);
        run_result r = convert(dir);
        // The case's description is attached to both checks, so a failure names the case.
        EXPECT_EQ(r.rc, 0) << c.what << r.err;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
}

TEST(Spacing, PageNumbersAndVerboseList)
{
    struct {
        std::vector<std::int32_t> counts;
        const char *prefix;
    } cases[] = {
        {{1}, "1:"}, {{5, 0, 2}, "5.0.2:"}, {{0}, "0:"}, {{-3}, "-3:"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, "0.0.0.0.0.0.0.0.0.7:"},
        {{-2147483647 - 1, 2147483647}, "-2147483648.2147483647:"},
    };
    for (auto &c : cases) {
        dvi_writer d;
        // The drop of 655360 is at least vert_space, so "b" starts a new line and gets its own
        // page-number prefix.
        d.pre().bop(c.counts).fnt_def(1, "tf").fnt(1).text("a").down(655360).text("b").eop().post();
        std::string dir = basic_dir("spacing_pages", d.b);
        run_result r = convert(dir, {"-n"});
        std::string p = c.prefix;
        // The same prefix comes before each line of the page.
        EXPECT_EQ(r.out, p + "a\n" + p + "b|") << p;
    }

    dvi_writer d = doc_start();
    d.eop();
    // With the page from doc_start, this makes 80 pages numbered 1 to 80, enough that the verbose
    // list must wrap.
    for (int page = 2; page <= 80; page++)
        d.bop({page}).eop();
    d.post();
    std::string dir = basic_dir("spacing_verbose", d.b);
    run_result r = convert(dir, {"-v"});
    EXPECT_EQ(r.rc, 0);
    std::string expected, line;
    for (int page = 1; page <= 80; page++) {
        std::string entry = "[" + std::to_string(page) + "]";
        // The + 1 counts the joining space; a line is ended before it would exceed 79 bytes.
        if (!line.empty() && line.size() + entry.size() + 1 > 79) {
            expected += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + entry;
    }
    expected += line + "\n";
    EXPECT_EQ(r.err, expected);
    std::size_t start = 0;
    // Beyond the exact text, each stderr line is checked to be at most 79 bytes long.
    for (std::size_t nl; (nl = r.err.find('\n', start)) != std::string::npos; start = nl + 1)
        EXPECT_LE(nl - start, 79u);
}
