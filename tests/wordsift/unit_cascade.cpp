// The cascade in-process: a very deep chain of levels is walked without one
// nested call per level, and the flush at the end of the document tells a
// table that loops from one that needs many feeds but ends.
#include "cascade.h"
#include "common.h"
#include "document.h"
#include "in_process.h"

using namespace wordsift;

namespace {

// The cascade of the parameter file at path, writing into a string.
struct cascade_fixture {
    std::shared_ptr<const parameter_tables> tables;
    string_sink sink;
    page_state page;
    text_origin origin;
    std::unique_ptr<text_output> out;
    std::unique_ptr<cascade> levels;

    explicit cascade_fixture(const std::string &path)
    {
        EXPECT_EQ(load_tables(path, tables), 0) << path;
        out.reset(new text_output(*tables, output_settings(), sink, page, origin));
        levels.reset(new cascade(*tables, *out, false));
    }
};

} // namespace

TEST(CascadeDepth, HundredThousandLevels)
{
    std::string dir = scratch_dir("unit_cascade_depth");
    write_file(dir + "/t.wst", basic_wst().bytes());
    cascade_fixture f(dir + "/t.wst");
    ASSERT_TRUE(f.tables);
    cascade &levels = *f.levels;
    // Each level but the last has applied a production, so it passes every
    // symbol on.
    std::vector<unsigned> words = {100000};
    for (int i = 0; i < 100000; i++)
        words.insert(words.end(), {i < 99999 ? 1u : 0u, 0, 0, 0});
    levels.restore(words.data());
    levels.feed(f.tables->find_string("a"));
    levels.feed(f.tables->find_string("b"));
    f.out->finish();
    EXPECT_EQ(levels.level_count(), 100000u);
    EXPECT_EQ(f.sink.text, "ab");
}

// The flush with END at the end of the document. A countdown through a
// thousand symbols (x999 END gives x998, ..., x0 END gives y) needs a
// thousand feeds and ends; a rule that gives the level back what it held
// before the feed, or two rules that take turns, loop.
TEST(CascadeFlush, ManyFeedsEndButRepeatsLoop)
{
    std::string dir = scratch_dir("unit_cascade_flush");
    std::string countdown = "((x0 END) (y))";
    for (int k = 1; k < 1000; k++)
        countdown += " ((x" + std::to_string(k) + " END) (x" + std::to_string(k - 1) + "))";
    struct table_case {
        std::string rules;
        const char *first;
        int rc;
    } cases[] = {
        {countdown, "x999", 0},
        {"((x0 END) (x0))", "x0", 3},
        {"((x0 END) (z)) ((z END) (x0))", "x0", 3},
    };
    for (const table_case &c : cases) {
        compile_par(dir, "t", "(output DEFAULT (y 121) (START) (END))\n(conversion DEFAULT " + c.rules + ")\n");
        cascade_fixture f(dir + "/t.wst");
        ASSERT_TRUE(f.tables);
        int rc = 0;
        try {
            f.levels->feed(f.tables->find_string(c.first));
            f.levels->end_of_input();
        } catch (const sift::fatal_error &e) {
            rc = e.rc;
            EXPECT_EQ(e.message, "Loop in conversion table?");
        }
        f.out->finish();
        EXPECT_EQ(rc, c.rc) << c.first;
        EXPECT_EQ(f.sink.text, c.rc == 0 ? "y" : "") << c.first;
    }
}
