// Font definitions as the converter runs them: TFM search, checks, warnings
// and the choice of the encoding.
#include "common.h"

static void set16(std::string &b, std::size_t at, unsigned v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

struct tfm_case {
    const char *what;
    std::string tfm;
    std::string err;   // %s stands for the path of the TFM file
    int rc;
};

TEST(Fonts, TfmErrorsAndWarnings)
{
    const std::string good = tfm_font().bytes();
    auto changed = [&](std::size_t field, unsigned v, int lf_delta = 0) {
        std::string b = good;
        unsigned old = (unsigned(std::uint8_t(b[2 * field])) << 8) | std::uint8_t(b[2 * field + 1]);
        set16(b, 2 * field, v);
        unsigned lf = (unsigned(std::uint8_t(b[0])) << 8) | std::uint8_t(b[1]);
        set16(b, 0, unsigned(int(lf) + lf_delta + (field == 2 ? int(old) - int(v) : field == 0 ? 0 : int(v) - int(old))));
        return b;
    };
    tfm_font scheme39, scheme40, badwidth, nochars, wide;
    scheme39.coding_scheme = std::string(39, 'S');
    scheme40.coding_scheme = std::string(39, 'S');
    std::string s40 = scheme40.bytes();
    s40[32] = 40;
    badwidth.width_index.assign(128, 1);
    badwidth.width_index['b'] = 2;
    nochars.bc = 256;
    nochars.ec = 255;
    wide.widths.assign(257, 0);

    const tfm_case cases[] = {
        {"lf off by one", changed(0, unsigned(good.size() / 4 + 1)), "\n*** Invalid TFM file `%s' (lengths)\n", 6},
        {"ec 256", changed(3, 256), "\n*** Invalid TFM file `%s' (lengths)\n", 6},
        {"bc 257", changed(2, 257), "\n*** Invalid TFM file `%s' (lengths)\n", 6},
        {"nh 17", changed(5, 17), "\n*** Invalid TFM file `%s' (lengths)\n", 6},
        {"nd 17", changed(6, 17), "\n*** Invalid TFM file `%s' (lengths)\n", 6},
        {"nw 257", wide.bytes(), "\n*** Invalid TFM file `%s' (lengths)\n", 6},
        {"coding scheme of 40", s40, "\n*** Invalid TFM file `%s' (coding scheme)\n", 6},
        {"width index not below nw", badwidth.bytes(), "\n*** Invalid TFM file `%s' (width)\n", 6},
        {"cut short", good.substr(0, good.size() - 8), "\n*** EOF reached on TFM file\n", 6},
        {"cut in the lengths", good.substr(0, 10), "\n*** EOF reached on TFM file\n", 6},
        {"coding scheme of 39", scheme39.bytes(), "", 0},
        {"bc 256 and ec 255", nochars.bytes(), "", 0},
    };
    for (const tfm_case &c : cases) {
        std::string dir = basic_dir("fonts_tfm", doc_start().text("ab").eop().post().b);
        write_file(dir + "/tf.tfm", c.tfm);
        run_result r = convert(dir);
        std::string err = c.err;
        auto at = err.find("%s");
        if (at != std::string::npos)
            err.replace(at, 2, dir + "/tf.tfm");
        EXPECT_EQ(r.rc, c.rc) << c.what;
        EXPECT_EQ(r.err, err) << c.what;
        EXPECT_EQ(r.out, c.rc ? "" : "ab|") << c.what;
    }
}

TEST(Fonts, ChecksumAndDesignSizeWarnings)
{
    struct {
        std::int32_t checksum, design;
        bool checksum_warning, design_warning;
    } cases[] = {
        {0, 655360, false, false},
        {5, 655360, true, false},
        {0, 668467, false, true},    // 10.2 pt against 10 pt
        {0, 658637, false, false},   // 10.05 pt
        {0, 642253, false, true},    // 9.8 pt
    };
    for (auto &c : cases) {
        dvi_writer d;
        d.pre().bop().fnt_def(1, "tf", 655360, c.design, c.checksum).fnt(1).text("ab").eop().post();
        std::string dir = basic_dir("fonts_warn", d.b);
        run_result r = convert(dir);
        std::string expected;
        if (c.checksum_warning)
            expected += "\nWarning: Wrong checksum (TFM file `" + dir + "/tf.tfm')\n";
        if (c.design_warning)
            expected += "\nWarning: Wrong design size (TFM file `" + dir + "/tf.tfm')\n";
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.err, expected) << c.checksum << " " << c.design;
        EXPECT_EQ(r.out, "ab|");
    }
}

TEST(Fonts, NotFound)
{
    dvi_writer d;
    d.pre().bop().fnt_def(1, "nosuchfontxyz").post();
    std::string dir = basic_dir("fonts_missing", d.b);
    run_result r = convert(dir);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err, "\n*** TFM file for font `nosuchfontxyz' not found\n");
}

TEST(Fonts, EncodingChoiceAndSelection)
{
    wst_writer w = basic_wst();
    // A layout for the coding scheme TEST, and fonts by other names.
    w.layouts.push_back({"TEST", {{'a', {"L"}}}});
    w.layouts.push_back({"upper", {{'a', {"U"}}}});
    w.fonts.push_back({"second", {{'a', {"S"}}}});
    w.outputs[0].entries.push_back({"L", "L"});
    w.outputs[0].entries.push_back({"U", "U"});
    w.outputs[0].entries.push_back({"S", "S"});
    tfm_font upper;
    upper.coding_scheme = "UPPER";
    tfm_font unknown;
    unknown.coding_scheme = "unknown";

    dvi_writer d;
    d.pre().bop();
    d.fnt_def(1, "TF").fnt(1).text("a");            // layout TEST exactly, before tf in any case
    d.fnt_def(2, "TG").fnt(2).text("a");            // font name in no case, scheme UPPER: layout upper
    d.fnt_def(3, "tf").fnt(3).text("a");            // font tf exactly
    d.fnt_def(4, "nn").fnt(4).text("a").text("b");  // nothing matches: no symbols, but it moves
    d.fnt_def(5, "tf").fnt_def(5, "second").fnt(5).text("a");   // the newer definition of 5
    d.fnt_def(-5, "tf").fnt(-5).text("a");          // fnt_def4 and fnt4 with a number above 2^31
    d.eop().post();
    std::string dir = basic_dir("fonts_choice", d.b, w);
    write_file(dir + "/TF.tfm", tfm_font().bytes());
    write_file(dir + "/TG.tfm", upper.bytes());
    write_file(dir + "/nn.tfm", unknown.bytes());
    write_file(dir + "/second.tfm", unknown.bytes());
    run_result r = convert(dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    // The glyphs of nn still advance: "b" follows two widths later, which is
    // no word space, and so does the next glyph.
    EXPECT_EQ(r.out, "LUaSa|");
}

// A family entry (the name without its size digits) serves the fonts that
// nothing else gives an encoding, and only those.
TEST(Fonts, FamilyEntryCoversTheSizesNothingElseCovers)
{
    wst_writer w = basic_wst();
    w.layouts.push_back({"TEST", {{'a', {"L"}}}});
    w.fonts.push_back({"fam", {{'a', {"F"}}}});
    w.fonts.push_back({"fam12", {{'a', {"E"}}}});
    for (const char *s : {"L", "F", "E"})
        w.outputs[0].entries.push_back({s, s});
    tfm_font scheme_test;
    scheme_test.coding_scheme = "TEST";
    tfm_font unknown;
    unknown.coding_scheme = "unknown";

    dvi_writer d;
    d.pre().bop();
    d.fnt_def(1, "fam10").fnt(1).text("a");    // by its family
    d.fnt_def(2, "fam12").fnt(2).text("a");    // its own entry first
    d.fnt_def(3, "fam11").fnt(3).text("a");    // its coding scheme first
    d.fnt_def(4, "FAM9").fnt(4).text("a");     // the family in any letter case
    d.fnt_def(5, "famx10").fnt(5).text("a");   // no family famx: nothing
    d.fnt_def(6, "10").fnt(6).text("a");       // digits only, no family: nothing
    d.fnt_def(7, "fam").fnt(7).text("a");      // the family's own name
    d.eop().post();
    std::string dir = basic_dir("fonts_family", d.b, w);
    for (const char *f : {"fam10", "fam12", "FAM9", "famx10", "10", "fam"})
        write_file(dir + "/" + f + ".tfm", unknown.bytes());
    write_file(dir + "/fam11.tfm", scheme_test.bytes());
    run_result r = convert(dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "FELFF|");
}

TEST(Fonts, CaseInsensitiveFontName)
{
    wst_writer w = basic_wst();
    tfm_font other;
    other.coding_scheme = "OTHER";
    dvi_writer d;
    d.pre().bop().fnt_def(1, "TF").fnt(1).text("ab").eop().post();
    std::string dir = basic_dir("fonts_icase", d.b, w);
    write_file(dir + "/TF.tfm", other.bytes());
    EXPECT_EQ(convert(dir).out, "ab|");
}

TEST(Fonts, SameFontDefinedAgainIsReadAgain)
{
    // Two definitions of one TFM name, at two sizes: each reads and checks
    // the TFM file again (two warnings), though the path is found once.
    dvi_writer d;
    d.pre().bop().fnt_def(1, "tf", 655360, 655360, 5).fnt_def(2, "tf", 1310720, 655360, 5);
    d.fnt(1).text("a").fnt(2).text("b").eop().post();
    std::string dir = basic_dir("fonts_again", d.b);
    run_result r = convert(dir);
    std::string warning = "\nWarning: Wrong checksum (TFM file `" + dir + "/tf.tfm')\n";
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.err, warning + warning);
    EXPECT_EQ(r.out, "ab|");
}
