// The conversion cascade, through tables compiled by siftcomp: the worked
// examples, the limits and the end of the document.
#include "common.h"

// Letters a..z print themselves, NEWPAGE "|", END "$", NONLETTER "#",
// START nothing; font tf gives each letter its symbol and "1" the symbol one.
static std::string base_par()
{
    std::string out = "(output DEFAULT (NEWLINE 10) (WORDSPACE 32) (NEWPAGE 124) (START) (END 36) (NONLETTER 35)";
    std::string font = "(font tf (49 one)";
    for (char c = 'a'; c <= 'z'; c++) {
        out += std::string(" (") + c + " " + std::to_string(int(c)) + ")";
        font += " (" + std::to_string(int(c)) + " " + c + ")";
    }
    return out + ")\n" + font + ")\n";
}

// Letters as a DVI page without bop and eop: the stream is START, the
// letters, and END as the end of the document calls for it.
static std::string stream(const std::string &letters, bool newpage = false)
{
    dvi_writer d;
    d.pre().fnt_def(1, "tf").fnt(1).text(letters);
    if (newpage)
        d.eop();
    return d.post().b;
}

struct cascade_case {
    const char *what;
    std::string tables;   // statements after the base
    std::string dvi;
    std::vector<std::string> args;
    std::string out;
    int rc;
    std::string err;
};

static void run_cases(const char *name, const std::vector<cascade_case> &cases)
{
    for (const cascade_case &c : cases) {
        std::string dir = fixture_dir(name, {{"tf.tfm", tfm_font().bytes()}, {"in.dvi", c.dvi}});
        compile_par(dir, "t", base_par() + c.tables);
        run_result r = convert(dir, c.args);
        EXPECT_EQ(r.rc, c.rc) << c.what << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

static const std::string loop = "\n*** Loop in conversion table?\n";
static const std::string overflow = "\n*** DFA buffer overflow\n";

TEST(Cascade, RulesPrefixesProductionsAndLevels)
{
    run_cases("cascade_rules", {
        {"p q -> r", "(conversion DEFAULT ((p q) r))", stream("pqs"), {"--debugging"}, "rs2 automatons\n", 0, ""},
        {"p q r -> u", "(conversion DEFAULT ((p q r) u))", stream("pqs"), {"--debugging"}, "pqs1 automatons\n", 0, ""},
        {"p s", "(conversion DEFAULT ((p) t) ((p q r) u))", stream("ps"), {}, "ts", 0, ""},
        {"p q s", "(conversion DEFAULT ((p) t) ((p q r) u))", stream("pqs"), {}, "pqs", 0, ""},
        {"p q r s", "(conversion DEFAULT ((p) t) ((p q r) u))", stream("pqrs"), {}, "us", 0, ""},
        {"empty production", "(conversion DEFAULT ((p q) ()))", stream("spqt"), {"--debugging"}, "st2 automatons\n", 0, ""},
        {"three levels", "(conversion DEFAULT ((p q) r) ((r r) u))", stream("pqpqt"), {"--debugging"}, "ut3 automatons\n", 0, ""},
        {"letters only", "(conversion DEFAULT) (letters p q NONLETTER)", stream("p1q"), {"-l"}, "#p#q", 0, ""},
        {"reserved symbols pass", "(conversion DEFAULT) (letters p q NONLETTER START)",
         dvi_writer().pre().fnt_def(1, "tf").fnt(1).text("p").right(200000).text("q").down(655360).text("p").eop().post().b,
         {"-l"}, "p q\np|", 0, ""},
        {"NONLETTER not a letter", "(conversion DEFAULT) (letters p q START)", stream("p1q"), {"-l"}, "p", 3, loop},
        {"match at the end", "(conversion DEFAULT ((s NEWPAGE) t))", stream("ps", true), {}, "pt$", 0, ""},
    });
}

static std::string repeat(const std::string &s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

TEST(Cascade, Limits)
{
    run_cases("cascade_limits", {
        {"left side of 31", "(conversion DEFAULT ((" + repeat("p ", 31) + ") u))", stream(repeat("p", 31) + "s"), {}, "us", 0, ""},
        {"left side of 32", "(conversion DEFAULT ((" + repeat("p ", 32) + ") u))", stream(repeat("p", 32) + "s"), {}, "", 4, overflow},
        {"growing production", "(conversion DEFAULT ((p) (p q)))", stream("ps"), {}, "", 4, overflow},
        {"production of its own left side", "(conversion DEFAULT ((p) p))", stream("ps"), {}, "", 3, loop},
        // 1 step for s, then 14, 13, ... for the scans that each let one p go:
        // twelve p are printed within the 100 steps.
        {"15 p q, 14 p s", "(conversion DEFAULT ((" + repeat("p ", 15) + "q) u))", stream(repeat("p", 14) + "s"), {},
         repeat("p", 12), 3, loop},
        {"14 p q, 13 p s", "(conversion DEFAULT ((" + repeat("p ", 14) + "q) u))", stream(repeat("p", 13) + "s"), {},
         repeat("p", 13) + "s", 0, ""},
    });
}

TEST(Cascade, EndOfDocument)
{
    run_cases("cascade_end", {
        // A deeper level that holds symbols at the end is flushed with END
        // as well, instead of losing them.
        {"deeper level flushed", "(conversion DEFAULT ((p q) r) ((r r NEWPAGE s) u))", stream("pqpq", true), {"--debugging"},
         "rr|$2 automatons\n", 0, ""},
        {"deeper level completes a rule", "(conversion DEFAULT ((p q) r) ((r r END) u))", stream("pqpq"), {}, "u$", 0, ""},
        // Where nothing was held back nothing changes.
        {"nothing held", "(conversion DEFAULT ((p q) r) ((r r) u))", stream("pqpqt", true), {}, "ut|", 0, ""},
        {"END passes once", "(conversion DEFAULT ((s) t))", stream("ps"), {}, "pt$", 0, ""},
        // A table that gives the first level its symbols back on every END.
        {"END kept forever", "(conversion DEFAULT ((x END) x))", stream("ax"), {}, "a", 3, loop},
        {"END alternating", "(conversion DEFAULT ((x END) y) ((y END) x))", stream("ax"), {}, "a", 3, loop},
        {"END feeds that print forever", "(conversion DEFAULT ((x END) (z x)))", stream("ax"), {}, "az", 3, loop},
    });
}
