// The converter as a library: where each piece of text came from, as a sink
// that asks for origins receives it, and the path lists of -d.
#include "common.h"
#include "errors.h"
#include "in_process.h"

#include <cstdint>
#include <cstdio>
#include <tuple>

using namespace wordsift;

namespace {

// Keeps every piece with what its origin says.
class origin_sink : public text_sink {
public:
    struct piece_seen {
        std::string text;
        std::uint32_t page;
        std::int32_t count0;
        std::int32_t h, v, advance;
        std::string font;
        unsigned breaks;
        bool operator==(const piece_seen &o) const
        {
            return std::tie(text, page, count0, h, v, advance, font, breaks) ==
                   std::tie(o.text, o.page, o.count0, o.h, o.v, o.advance, o.font, o.breaks);
        }
    };
    bool wants_origins() const override { return true; }
    void write(const unsigned char *, std::size_t) override { ADD_FAILURE() << "text without its origin"; }
    void piece(const unsigned char *bytes, std::size_t len, const text_origin &o) override
    {
        pieces.push_back({std::string(reinterpret_cast<const char *>(bytes), len), o.page ? o.page->index : 0,
                          o.page ? o.page->counts[0] : 0, o.h, o.v, o.advance, o.font_ptr ? o.font_ptr->name : "",
                          o.breaks});
    }
    std::vector<piece_seen> pieces;
};

std::ostream &operator<<(std::ostream &os, const origin_sink::piece_seen &p)
{
    return os << "{\"" << p.text << "\" page " << p.page << " count0 " << p.count0 << " at " << p.h << "," << p.v
              << " +" << p.advance << " " << p.font << " breaks " << p.breaks << "}";
}

struct quiet_reporter : reporter {
    void warning(const std::string &message) override { ADD_FAILURE() << message; }
};

// Converts d in a fixture folder of the given name (with the font tf and
// the table t.wst) into sink; returns the folder.
std::string convert_with_origins(const std::string &name, const dvi_writer &d, const conversion_options &options,
                                 origin_sink &sink)
{
    std::string dir = basic_dir(name, d.b);
    setenv("TFMFONTS", (dir + ":").c_str(), 1);
    setenv("MKTEXTFM", "0", 1);
    std::shared_ptr<const parameter_tables> tables;
    EXPECT_EQ(load_tables(dir + "/t.wst", tables), 0);
    if (!tables)
        return dir;
    quiet_reporter report;
    conversion doc(tables, options, test_search(), sink, report);
    memory_source in(reinterpret_cast<const unsigned char *>(d.b.data()), d.b.size());
    doc.run(in);
    doc.finish();
    return dir;
}

} // namespace

TEST(Origins, EachPieceKnowsItsPageGlyphAndBreak)
{
    // Two pages that both say \count0 = 1: the physical page tells them
    // apart.
    dvi_writer d;
    d.pre().bop({1}).fnt_def(1, "tf").fnt(1);
    d.text("ab").right(200000).text("c").down(655360).text("d").eop();
    d.bop({1}).text("e").eop().post();
    origin_sink sink;
    convert_with_origins("unit_origins", d, conversion_options(), sink);

    const std::int32_t w = 327680;   // every glyph of tf is 5 pt wide
    const std::int32_t c = 2 * w + 200000, line = 655360;
    using p = origin_sink::piece_seen;
    const std::vector<p> expected = {
        {"a", 1, 1, 0, 0, w, "tf", 0},
        {"b", 1, 1, w, 0, w, "tf", 0},
        {" ", 1, 1, c, 0, 0, "tf", break_word_space},
        {"c", 1, 1, c, 0, w, "tf", break_word_space},
        {"\n", 1, 1, c + w, line, 0, "tf", break_line},
        {"d", 1, 1, c + w, line, w, "tf", break_line},
        {"|", 1, 1, c + w, line, w, "tf", break_line},
        {"e", 2, 1, c + 2 * w, line, w, "tf", break_page},
        {"|", 2, 1, c + 2 * w, line, w, "tf", break_page},
    };
    EXPECT_EQ(sink.pieces, expected);
}

// Conversions that share a file search share its TFM files: each is found
// and read once, so a second document needs no file of its own, while every
// definition still checks the bytes (a wrong checksum is reported each time).
TEST(FileSearch, TfmFilesAreReadOncePerSearch)
{
    dvi_writer d;
    d.pre().bop({1}).fnt_def(1, "tf", 655360, 655360, 99).fnt(1).text("ab").eop().post();
    std::string dir = basic_dir("unit_tfm_once", d.b);
    setenv("TFMFONTS", (dir + ":").c_str(), 1);
    setenv("MKTEXTFM", "0", 1);
    file_search search(wordsift_path());
    std::shared_ptr<const parameter_tables> tables = load_parameter_file(search, dir + "/t.wst", nullptr, "DEFAULT", "DEFAULT");
    const std::string warning = "Wrong checksum (TFM file `" + dir + "/tf.tfm')";
    for (int round = 0; round < 2; round++) {
        memory_source in(reinterpret_cast<const unsigned char *>(d.b.data()), d.b.size());
        document_text t = convert_document(tables, conversion_options(), search, in);
        EXPECT_EQ(t.rc, 0) << t.error;
        EXPECT_EQ(t.text, "ab|");
        EXPECT_EQ(t.warnings, std::vector<std::string>{warning});
        std::remove((dir + "/tf.tfm").c_str());   // the second round has it from the search
    }
    // A search of its own does not find the file any more.
    file_search fresh(wordsift_path());
    memory_source in(reinterpret_cast<const unsigned char *>(d.b.data()), d.b.size());
    document_text t = convert_document(tables, conversion_options(), fresh, in);
    EXPECT_EQ(t.rc, 2);
    EXPECT_EQ(t.error, "TFM file for font `tf' not found");
}

TEST(ParameterFile, PathListsAsKpathseaSplitsThem)
{
    const std::pair<const char *, bool> cases[] = {
        {"plain", false}, {"a:b", true},   {"a:", true},     {"", false},       {":", true},
        {"{a:b}", false}, {"{a:b}:c", true}, {"a{:}", false}, {"}a:b", false}, {"{a}}:b", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(is_path_list(c.first), c.second) << c.first;
}

// The adaptive spacing keeps running heads and footers (first and last
// lines set apart from the page, the same on every page but for the page
// number) out of the text: a sink that wants origins gets them in their
// place, marked with break_margin; plain text goes without them. The first
// page has no page before to repeat, so its lines stay text.
TEST(Origins, AdaptiveSpacingMarksRunningHeadsAndFooters)
{
    const std::int32_t pt = 65536;
    dvi_writer d;
    d.pre();
    for (int page = 1; page <= 3; page++) {
        d.bop({page});
        if (page == 1)
            d.fnt_def(1, "tf");
        d.fnt(1);
        d.push().down(10 * pt).text("hd").set('0' + page).pop();
        const char *words[] = {"one", "two", "three"};
        for (int line = 0; line < 3; line++)
            d.push().down((46 + 12 * line) * pt).text(words[line]).pop();
        d.push().down(110 * pt).text("p").set('0' + page).pop();
        d.eop();
    }
    d.post();
    origin_sink sink;
    conversion_options options;
    options.spacing = spacing_mode::adaptive;
    std::string dir = convert_with_origins("unit_margins", d, options, sink);
    std::string text, margins;
    for (const origin_sink::piece_seen &p : sink.pieces)
        ((p.breaks & break_margin) ? margins : text) += p.text;
    EXPECT_EQ(text, "\nhd\none\ntwo\nthree\np|\none\ntwo\nthree|\none\ntwo\nthree|");
    EXPECT_EQ(margins, "\nhd\np\nhd\np");

    run_result plain = convert(dir, {"--spacing=adaptive"});
    EXPECT_EQ(plain.rc, 0) << plain.err;
    EXPECT_EQ(plain.out, "\nhd\none\ntwo\nthree\np|\none\ntwo\nthree|\none\ntwo\nthree|");
}

// A page of more glyphs than the adaptive spacing holds at once is laid out
// in parts, with nothing at the seams: the words of one line stay one line.
TEST(Origins, AdaptiveSpacingLaysOutAHugePageInParts)
{
    const int words = 70000;   // more than held_limit runs
    dvi_writer d;
    d.pre().bop({1}).fnt_def(1, "tf").fnt(1);
    for (int k = 0; k < words; k++)
        d.text("ab").right(200000);
    d.eop().post();
    origin_sink sink;
    conversion_options options;
    options.spacing = spacing_mode::adaptive;
    convert_with_origins("unit_huge_page", d, options, sink);
    std::string text;
    for (const origin_sink::piece_seen &p : sink.pieces)
        text += p.text;
    std::string expected = "ab";
    for (int k = 1; k < words; k++)
        expected += " ab";
    EXPECT_EQ(text, expected + "|");
}

namespace {

// Keeps the text, and failing once it has been given more than limit bytes
// (as a full disk does).
class limited_sink : public text_sink {
public:
    explicit limited_sink(std::size_t limit) : limit_(limit) {}
    void write(const unsigned char *bytes, std::size_t len) override
    {
        if (text.size() + len > limit_)
            fail(2, "Error while writing to output file: No space left on device");
        text.append(reinterpret_cast<const char *>(bytes), len);
    }
    std::string text;

private:
    std::size_t limit_;
};

// Each warning with how much text the sink had been given before it.
struct placing_reporter : reporter {
    explicit placing_reporter(const limited_sink &sink) : sink_(sink) {}
    void warning(const std::string &message) override
    {
        warnings.push_back(message + " after " + std::to_string(sink_.text.size()));
    }
    std::vector<std::string> warnings;

private:
    const limited_sink &sink_;
};

struct conversion_seen {
    int rc = 0;
    std::string text;
    std::vector<std::string> warnings;
    std::uint32_t pages = 0;
};

conversion_seen convert_in_process(const std::string &dir, const std::string &dvi, bool layout_thread,
                                   std::size_t sink_limit)
{
    std::shared_ptr<const parameter_tables> tables;
    EXPECT_EQ(load_tables(dir + "/t.wst", tables), 0);
    conversion_seen seen;
    if (!tables)
        return seen;
    conversion_options options;
    options.spacing = spacing_mode::adaptive;
    options.layout_thread = layout_thread;
    limited_sink sink(sink_limit);
    placing_reporter report(sink);
    {
        conversion doc(tables, options, test_search(), sink, report);
        memory_source in(reinterpret_cast<const unsigned char *>(dvi.data()), dvi.size());
        try {
            doc.run(in);
            doc.finish();
        } catch (const sift::fatal_error &e) {
            seen.rc = e.rc;
            try {
                doc.finish();
            } catch (const sift::fatal_error &) {
            }
        }
        seen.pages = doc.pages();
    }
    seen.text = sink.text;
    seen.warnings = report.warnings;
    return seen;
}

} // namespace

// Laying pages out on a thread of their own gives what one thread gives,
// byte for byte: on many more pages than are read ahead, with running heads
// and footers, words hyphenated across pages, a page of more glyphs than
// are held at once, and a font whose definition halfway through gives a
// warning, which comes after the text of the pages before it. So too when
// the file ends early (within the huge page, and elsewhere) or the output
// fails on the way.
TEST(LayoutThread, GivesTheTextOfOneThread)
{
    const std::int32_t pt = 65536;
    dvi_writer d;
    d.pre();
    std::vector<std::size_t> page_ends;
    for (int page = 1; page <= 120; page++) {
        d.bop({page});
        if (page == 1)
            d.fnt_def(1, "tf");
        if (page == 60)
            d.fnt_def(2, "tf", 655360, 655360, 12345);   // a wrong checksum
        d.fnt(page >= 60 && page % 2 ? 2 : 1);
        d.push().down(10 * pt).text("head").set('0' + page % 10).pop();
        d.push().down(46 * pt).text("ganizations").right(4 * pt).text("one").pop();
        d.push().down(58 * pt).text("two").right(4 * pt).text("three").pop();
        if (page == 70) {
            d.push().down(70 * pt);
            for (int k = 0; k < 70000; k++)
                d.text("ab").right(200000);
            d.pop();
        }
        d.push().down(82 * pt).text("and").right(4 * pt).text("or-").pop();
        d.push().down(130 * pt).set('0' + page % 10).pop();
        d.eop();
        page_ends.push_back(d.b.size());
    }
    d.post();
    std::string dir = basic_dir("unit_layout_thread", d.b);
    setenv("TFMFONTS", (dir + ":").c_str(), 1);
    setenv("MKTEXTFM", "0", 1);

    struct variant {
        std::string name;
        std::size_t length;      // of the DVI file given
        std::size_t sink_limit;
    };
    std::size_t huge_page_start = page_ends[68];
    std::vector<variant> variants = {
        {"whole", d.b.size(), SIZE_MAX},
        {"cut on page 30", page_ends[28] + 40, SIZE_MAX},
        {"cut within the huge page", huge_page_start + (page_ends[69] - huge_page_start) / 2, SIZE_MAX},
        {"cut on page 100", page_ends[98] + 70, SIZE_MAX},
        {"output fails on page 40", d.b.size(), 40 * 30},
    };
    for (const variant &v : variants) {
        std::string dvi = d.b.substr(0, v.length);
        conversion_seen one = convert_in_process(dir, dvi, false, v.sink_limit);
        conversion_seen two = convert_in_process(dir, dvi, true, v.sink_limit);
        EXPECT_EQ(one.rc, two.rc) << v.name;
        EXPECT_EQ(one.text, two.text) << v.name;
        EXPECT_EQ(one.warnings, two.warnings) << v.name;
        EXPECT_EQ(one.pages, two.pages) << v.name;
        if (v.name == "whole") {
            EXPECT_EQ(one.rc, 0);
            ASSERT_EQ(one.warnings.size(), 1u);
            // The running heads and footers are left out (but on the first
            // page, and where the font changes or a page is laid out in
            // parts), so that the line after "or" on the next page is the
            // body's.
            std::size_t heads = 0;
            for (std::size_t at = one.text.find("head"); at != std::string::npos; at = one.text.find("head", at + 1))
                heads++;
            EXPECT_LT(heads, 10u);
            EXPECT_NE(one.text.find("and or|\nganizations one"), std::string::npos);
            EXPECT_EQ(one.pages, 120u);
        } else {
            EXPECT_NE(one.rc, 0) << v.name;
        }
    }
}
