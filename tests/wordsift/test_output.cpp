// Writing symbols as text: page-number prefixes, bracketed names, -u.
#include "common.h"

TEST(Output, PrefixesAndBracketedNames)
{
    // START prints "s", x two newlines, e nothing; WORDSPACE and zz have no
    // text.
    wst_writer w = basic_wst();
    auto &e = w.outputs[0].entries;
    for (auto &entry : e) {
        if (entry.first == "START")
            entry.second = "s";
        if (entry.first == "x")
            entry.second = "\n\n";
        if (entry.first == "e")
            entry.second = "";
    }
    e.erase(e.begin() + 1);   // WORDSPACE
    w.fonts[0].codes['Z'] = {"zz"};

    dvi_writer d;
    d.pre().fnt_def(1, "tf").fnt(1).bop({3}).text("abxZec").right(200000).text("d").eop().post();
    std::string dir = basic_dir("output_prefixes", d.b, w);
    struct {
        std::vector<std::string> args;
        const char *out;
    } cases[] = {
        {{}, "sab\n\n<zz>c<WORDSPACE>d|"},
        {{"-n"}, ":sab\n3:\n3:<zz>c<WORDSPACE>d|"},
        {{"-u"}, "sab\n\ncd|"},
        {{"-n", "-u"}, ":sab\n3:\n3:cd|"},
    };
    for (auto &c : cases) {
        run_result r = convert(dir, c.args);
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.args.size();
    }
}

TEST(Output, NamesWithZeroBytesAndRawTexts)
{
    // A name is written up to its first zero byte; a text is written whole.
    wst_writer w = basic_wst();
    w.fonts[0].codes['y'] = {std::string("y\0z", 3)};
    for (auto &entry : w.outputs[0].entries)
        if (entry.first == "k")
            entry.second = std::string("\0\xff", 2);
    std::string dir = basic_dir("output_bytes", doc_start().text("yk").eop().post().b, w);
    run_result r = convert(dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, std::string("<y>\0\xff|", 6));
}
