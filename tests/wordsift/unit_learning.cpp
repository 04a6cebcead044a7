// The cascade learns its steps and remembers runs of glyphs; neither may
// change a byte of what a document gives. Random tables and a random
// document are converted twice in-process, learning on and off, and the two
// results (output file and exit code) must be the same.
#include "common.h"
#include "in_process.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <unistd.h>

using namespace wordsift;

namespace {

// The options of the command line's flags as used here.
conversion_options options_of(const std::vector<std::string> &flags, bool learning)
{
    conversion_options o;
    for (const std::string &f : flags) {
        o.letters_only = o.letters_only || f == "-l";
        o.page_numbers = o.page_numbers || f == "-n";
        o.omit_unprintable = o.omit_unprintable || f == "-u";
    }
    o.learn_steps = learning;
    return o;
}

// The text of converting dir/in.dvi with dir/t.wst in process, learning on
// or off; rc gets the exit code.
std::string convert_with(bool learning, const std::string &dir, const std::vector<std::string> &flags, int &rc)
{
    document_text d = convert_file(dir + "/t.wst", dir + "/in.dvi", options_of(flags, learning));
    rc = d.rc;
    return d.text;
}

// The fonts of these tests, in one folder of this process that TFM files are
// searched in (the test process has one file search, made after TFMFONTS is
// set; the test runner may run the tests in processes of their own at the
// same time). lt: every code 5 pt
// wide; lu: four different widths; lz: no interword space, so that no glyph
// joins quietly.
const std::string &fonts_dir()
{
    static const std::string dir = [] {
        tfm_font lt;
        tfm_font lu;
        lu.widths = {0, 300000, 524288, 700000, 90000};
        for (int c = lu.bc; c <= lu.ec; c++)
            lu.width_index.push_back(1 + unsigned(c) % 4);
        tfm_font lz;
        lz.params[1] = 0;
        std::string d = fixture_dir("unit_learning_fonts_" + std::to_string(getpid()),
                                    {{"lt.tfm", lt.bytes()}, {"lu.tfm", lu.bytes()}, {"lz.tfm", lz.bytes()}});
        setenv("TFMFONTS", (d + ":").c_str(), 1);
        setenv("MKTEXTFM", "0", 1);
        return d;
    }();
    return dir;
}

// Codes 97..104 and 113
// are the letters a..h and q, 49 gives the two symbols f i, 50 none and 122
// the symbol z, which has no text.
std::string fonts_and_output()
{
    std::string out = "(output DEFAULT (NEWLINE 10) (WORDSPACE 32) (NEWPAGE (124 10)) (START) (END) (NONLETTER 35)"
                      " (q (81 85 85 85 85 85 85 85 85 85 85 85))";
    std::string codes = " (49 (f i)) (122 z) (113 q)";
    for (char c = 'a'; c <= 'h'; c++) {
        out += std::string(" (") + c + " " + std::to_string(int(c)) + ")";
        codes += " (" + std::to_string(int(c)) + " " + c + ")";
    }
    return out + ")\n(font lt" + codes + ")\n(font lu" + codes + ")\n(font lz" + codes + ")\n" +
           "(letters START NONLETTER a b c d q)\n";
}

std::string random_rules(std::mt19937 &rng)
{
    static const char *const symbols[] = {"a", "b", "c", "d", "e", "f", "i", "q", "z", "WORDSPACE", "NEWLINE"};
    auto pick = [&] { return std::string(symbols[rng() % (sizeof symbols / sizeof symbols[0])]); };
    auto list = [&](unsigned lo, unsigned hi) {
        unsigned k = lo + rng() % (hi - lo + 1);
        std::string s = "(";
        for (unsigned i = 0; i < k; i++)
            s += (i ? " " : "") + pick();
        return s + ")";
    };
    std::string rules;
    unsigned count = 1 + rng() % 10;
    for (unsigned i = 0; i < count; i++)
        rules += " (" + list(1, 3) + " " + list(0, 3) + ")";
    return "(conversion DEFAULT" + rules + ")\n";
}

// Sixty pages (over 64 KB, so that runs meet the end of the reader's
// buffer) of words of 1 to 24 glyphs, with kerns inside words, font changes,
// and gaps around every threshold.
std::string random_document(std::mt19937 &rng)
{
    static const char glyphs[] = "abcdefghq12z";
    static const std::int32_t gaps[] = {0, 50000, 122879, 122880, 300000, -50000, -900000};
    static const std::int32_t drops[] = {0, 0, 100000, 800000};
    dvi_writer d;
    d.pre().fnt_def(1, "lt").fnt_def(2, "lu").fnt_def(3, "lz");
    for (int page = 1; page <= 60; page++) {
        d.bop({page}).fnt(1 + int(rng() % 3));
        for (int line = 0; line < 25; line++) {
            d.push();
            for (int word = 0; word < 6; word++) {
                if (rng() % 8 == 0)
                    d.fnt(1 + int(rng() % 3));
                unsigned len = 1 + rng() % 24;
                for (unsigned k = 0; k < len; k++) {
                    d.text(std::string(1, glyphs[rng() % (sizeof glyphs - 1)]));
                    if (rng() % 12 == 0)
                        d.right(gaps[rng() % 2]);
                }
                d.right(gaps[rng() % 7]);
                if (rng() % 10 == 0)
                    d.down(drops[rng() % 4]);
            }
            d.pop().down(786432);
        }
        d.eop();
    }
    return d.post().b;
}

// Font lt and the letters a..h as symbols that print themselves.
std::string plain_fonts_and_output()
{
    std::string out = "(output DEFAULT (NEWLINE 10) (WORDSPACE 32) (NEWPAGE 12) (START) (END)";
    std::string codes;
    for (char c = 'a'; c <= 'h'; c++) {
        out += std::string(" (") + c + " " + std::to_string(int(c)) + ")";
        codes += " (" + std::to_string(int(c)) + " " + c + ")";
    }
    return out + ")\n(font lt" + codes + ")\n(conversion DEFAULT)\n";
}

// Converts dir/in.dvi twice, the second time with what the first taught
// the cascade; returns the second text.
std::string convert_twice_kept(const std::string &dir, const std::vector<std::string> &flags, int &rc)
{
    std::shared_ptr<const parameter_tables> tables;
    rc = load_tables(dir + "/t.wst", tables);
    if (rc != 0)
        return "";
    std::string bytes = read_file(dir + "/in.dvi");
    document_memory kept;
    document_text d;
    for (int round = 0; round < 2; round++) {
        memory_source dvi(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        d = convert_document(tables, options_of(flags, true), test_search(), dvi, &kept);
    }
    rc = d.rc;
    return d.text;
}

// A conversion of dir/in.dvi with dir/t.wst, learning on, kept to look at
// its state afterwards.
struct kept_conversion {
    string_sink sink;
    std::unique_ptr<conversion> doc;
    int rc = 0;
    kept_conversion(const std::string &dir, const std::vector<std::string> &flags)
    {
        struct quiet : reporter {
            void warning(const std::string &) override {}
        };
        static quiet report;
        std::shared_ptr<const parameter_tables> tables;
        rc = load_tables(dir + "/t.wst", tables);
        if (rc != 0)
            return;
        doc.reset(new conversion(tables, options_of(flags, true), test_search(), sink, report));
        std::string bytes = read_file(dir + "/in.dvi");
        memory_source dvi(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        try {
            doc->run(dvi);
        } catch (const sift::fatal_error &e) {
            rc = e.rc;
        }
    }
};

// Whether the learnt steps were in use to the end of the document.
bool learnt_to_the_end(const std::string &dir, const std::vector<std::string> &flags)
{
    kept_conversion k(dir, flags);
    return k.doc && k.doc->learning_on();
}

std::uint32_t runs_remembered(const std::string &dir)
{
    kept_conversion k(dir, {});
    return k.doc ? k.doc->runs_remembered() : 0;
}

} // namespace

TEST(CascadeLearning, GivesWhatTheLevelsGive)
{
    fonts_dir();
    std::mt19937 rng(20261212);
    std::string dir = fixture_dir("unit_learning", {{"in.dvi", random_document(rng)}});

    static const std::vector<std::vector<std::string>> option_sets = {{}, {"-l"}, {"-n"}, {"-u"}, {"-n", "-u", "-l"}};
    int compared = 0, learnt_steps = 0;
    for (int table = 0; table < 40; table++) {
        try {
            compile_par(dir, "t", fonts_and_output() + random_rules(rng));
        } catch (const std::runtime_error &) {
            continue;   // left sides that clash: not a table
        }
        for (const std::vector<std::string> &options : option_sets) {
            std::string results[2];
            int rcs[2];
            for (int learning = 0; learning < 2; learning++)
                results[learning] = convert_with(learning != 0, dir, options, rcs[learning]);
            if (learnt_to_the_end(dir, options))
                learnt_steps++;
            EXPECT_EQ(rcs[0], rcs[1]) << "table " << table;
            EXPECT_EQ(results[0], results[1]) << "table " << table << " options " << options.size();
            // What one document taught the cascade, used for the next (as a
            // batch does): the same text again.
            int rc_kept;
            EXPECT_EQ(convert_twice_kept(dir, options, rc_kept), results[0]) << "table " << table;
            EXPECT_EQ(rc_kept, rcs[0]) << "table " << table;
            compared++;
        }
    }
    // Most random tables compile, and with most of them the learnt steps
    // were in use to the end.
    EXPECT_GT(compared, 100);
    EXPECT_GT(learnt_steps, compared / 2);
}

// More different words, each set twice, than runs can be remembered: the
// later ones go glyph by glyph, with the same text.
TEST(CascadeLearning, MoreRunsThanTheTableHolds)
{
    dvi_writer d;
    d.pre().fnt_def(1, "lt").bop({1}).fnt(1);
    std::uint32_t words = run_entry_limit + 5000;
    for (int copy = 0; copy < 2; copy++) {
        for (std::uint32_t w = 0; w < words; w++) {
            std::string word;
            for (std::uint32_t v = w, k = 0; k < 6; k++, v /= 8)
                word += char('a' + v % 8);
            d.text(word).right(400000);
            if (w % 10 == 9)
                d.down(786432);
        }
    }
    d.eop();
    fonts_dir();
    std::string dir = fixture_dir("unit_learning_runs", {{"in.dvi", d.post().b}});
    compile_par(dir, "t", plain_fonts_and_output());

    int rc_levels, rc_learnt;
    std::string levels = convert_with(false, dir, {}, rc_levels);
    std::string learnt = convert_with(true, dir, {}, rc_learnt);
    EXPECT_EQ(runs_remembered(dir), run_entry_limit);
    EXPECT_EQ(rc_levels, 0);
    EXPECT_EQ(rc_learnt, 0);
    EXPECT_EQ(levels.size(), std::size_t(2) * words * 7);
    EXPECT_TRUE(levels == learnt);
}
