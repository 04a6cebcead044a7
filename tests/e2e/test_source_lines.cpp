// Where each word stands: a LaTeX document of three files (the main file
// \inputs two others), typeset at test time with latex -synctex=1, with
// misspelled words planted at known lines; -s, --json, -P and --spell on it,
// and on the same document with a stale and with a missing SyncTeX file.
#include "run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/time.h>
#include <vector>

namespace {

const char *const main_source = R"(\documentclass[twocolumn]{article}
\usepackage[T1]{fontenc}
\begin{document}
\section{The Intrduction}
We start with ordinary words in the body of the text, and then one
word is spelled badly: we recieve letters every day from many people
who write to us about the weather and the garden.
\input{first}
\input{second}
\end{document}
)";

// A footnote, inline math, a word that the negative hyphen penalty breaks
// at a line end, a figure with a caption.
const char *const first_source = R"(This part comes from the first input file and it has a note at the
end of this sentence.\footnote{The note holds a wrongg word.}
A figure follows with a caption below it.
The value of a funktion $f(x) = x^2$ is shown next to the formula.
{\hyphenpenalty=-10000 \exhyphenpenalty=-10000
Here a long word will break at the end of a line: the
wonder\-fullness of the garden is plain to see for everyone
who walks through it in the early morning hours of the day.\par}
\begin{figure}[h]
\centering
\fbox{A box}
\caption{A short capshun for the box}
\end{figure}
)";

// Enough text to fill the first column and reach into the second, one
// planted word there, and one after a page break.
std::string second_source()
{
    const std::vector<std::string> words = {"the", "quiet", "river", "runs", "past", "the", "old", "mill", "and",
                                            "the", "children", "play", "on", "the", "grassy", "bank", "while",
                                            "their", "parents", "talk", "about", "the", "harvest", "and", "the",
                                            "coming", "winter"};
    std::string text;
    for (std::size_t i = 0; i < 60; i++) {
        if (i == 45) {
            text += "In this line of the second column a secnd word is planted for the test.\n";
            continue;
        }
        std::size_t from = i * 5 % words.size();
        for (std::size_t k = 0; k < words.size(); k++)
            text += (k ? " " : "") + words[(from + k) % words.size()];
        text += "\n";
    }
    return text + "\\newpage\nAfter the page break the pagge word stands here.\nThe end of the document is near.\n";
}

struct planted_word {
    const char *word;      // as the checker gets it
    const char *file;
    const char *marker;    // text of its source line
    const char *where;     // what kind of place it stands in
};

// In the order of the text output.
const planted_word planted[] = {
    {"Intrduction", "doc.tex", "Intrduction", "section title"},
    {"recieve", "doc.tex", "recieve", "body text"},
    {"funktion", "first.tex", "funktion", "next to inline math"},
    {"wonderfullness", "first.tex", "wonder\\-fullness", "hyphenated at a line end"},
    {"capshun", "first.tex", "capshun", "caption"},
    {"wrongg", "first.tex", "wrongg", "footnote"},
    {"secnd", "second.tex", "secnd", "second column"},
    {"pagge", "second.tex", "pagge", "after a page break"},
};

std::string dir;   // where the document is typeset; empty when latex failed

std::string source_of(const std::string &file)
{
    return read_file(dir + "/" + file);
}

// The line of file that holds marker, counted from 1.
int line_of(const std::string &file, const std::string &marker)
{
    std::istringstream in(source_of(file));
    std::string line;
    for (int n = 1; std::getline(in, line); n++)
        if (line.find(marker) != std::string::npos)
            return n;
    return 0;
}

// Each test typesets the document in a folder of its own: ctest runs the
// tests of this file side by side.
class SourceLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        typeset(::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (dir.empty())
            GTEST_SKIP() << "latex could not typeset the document";
    }

private:
    static void typeset(const std::string &test)
    {
        dir.clear();
        std::string d = scratch_dir("source_lines_" + test);
        write_file(d + "/doc.tex", main_source);
        write_file(d + "/first.tex", first_source);
        write_file(d + "/second.tex", second_source());
        run_options opt;
        opt.cwd = d;
        run_result r = run_command(
            {program_path("latex"), "-synctex=1", "-interaction=nonstopmode", "-halt-on-error", "doc.tex"}, opt);
        if (r.rc == 0)
            dir = d;
    }
};

// wordsift -q with the shipped tables in folder, en_US from the locale.
run_result sift_in(const std::string &folder, const std::vector<std::string> &options,
                   const std::string &dvi = "doc.dvi")
{
    std::vector<std::string> argv = {wordsift_path(), "-q"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(dvi);
    run_options opt;
    opt.cwd = folder;
    opt.env = {std::string("ZELMARDIR=") + SIFT_BUILD_DIR, "LC_ALL", "LC_MESSAGES", "LANG=en_US.UTF-8"};
    return run_command(argv, opt);
}

// Typesets source as doc.tex in folder d with engine; whether it worked.
bool typeset_in(const std::string &d, const std::string &engine, const std::string &source)
{
    write_file(d + "/doc.tex", source);
    run_options opt;
    opt.cwd = d;
    return run_command({program_path(engine), "-interaction=nonstopmode", "doc.tex"}, opt).rc == 0;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool has_word(const std::string &line)
{
    return line.find_first_not_of(" \t\f\r") != std::string::npos;
}

// What --spell prints with a SyncTeX file: each planted word at its line.
std::string expected_report()
{
    std::string report;
    for (const planted_word &p : planted)
        report += std::string(p.file) + ":" + std::to_string(line_of(p.file, p.marker)) + ": " + p.word + "\n";
    return report;
}

bool dictionary_at_hand(const std::string &program)
{
    run_result r = sift_in(dir, {"--spell=" + program});
    return r.rc != 11;
}

TEST_F(SourceLines, SpellReportsEachPlantedWordAtItsSourceLineAndNothingElse)
{
    for (const char *program : {"hunspell", "aspell"}) {
        SCOPED_TRACE(program);
        if (!dictionary_at_hand(program)) {
            std::printf("%s or its English dictionary is not installed: not checked\n", program);
            continue;
        }
        run_result r = sift_in(dir, {std::string("--spell=") + program});
        EXPECT_EQ(r.rc, 10) << r.err;
        EXPECT_EQ(r.out, expected_report());
        EXPECT_EQ(r.err, "");
    }
    for (const planted_word &p : planted)
        EXPECT_GT(line_of(p.file, p.marker), 0) << p.where;
    // The hyphenated word is broken at a line end: the hyphens table keeps
    // the hyphen there.
    run_result hyphens = sift_in(dir, {"-c", "hyphens"});
    EXPECT_NE(hyphens.out.find(" wonder-\n"), std::string::npos);
}

TEST_F(SourceLines, JsonTextEqualsTextOutputAndPlacesTheWords)
{
    // In one spacing the JSON lines are those of the text output. (With the
    // adaptive spacing, the default of --json, they also hold the running
    // heads and footers in their places, marked, which the text output
    // leaves out: a word hyphenated across a page break stays so there.)
    run_result text = sift_in(dir, {});
    run_result json = sift_in(dir, {"--json", "--spacing=classic"});
    ASSERT_EQ(text.rc, 0);
    ASSERT_EQ(json.rc, 0) << json.err;
    std::vector<std::string> text_lines;
    for (const std::string &line : lines_of(text.out))
        if (has_word(line))
            text_lines.push_back(line);
    std::vector<std::string> json_lines;
    std::set<std::string> seen;
    std::map<std::string, int> pages;
    std::map<std::string, double> lefts;
    for (const std::string &line : lines_of(json.out)) {
        nlohmann::json record = nlohmann::json::parse(line);
        json_lines.push_back(record["text"]);
        // The words of an object stand on one baseline (a superscript
        // raised by a few points at most).
        double low = 1e9, high = -1e9;
        for (const auto &w : record["words"]) {
            double baseline = w["box"][1].get<double>() + 0.75 * (w["box"][3].get<double>() - w["box"][1].get<double>());
            low = std::min(low, baseline);
            high = std::max(high, baseline);
        }
        EXPECT_LT(high - low, 5.0) << line;
        for (const auto &w : record["words"]) {
            const auto &box = w["box"];
            ASSERT_EQ(box.size(), 4u);
            EXPECT_LE(box[0].get<double>(), box[2].get<double>()) << w;
            EXPECT_LT(box[1].get<double>(), box[3].get<double>()) << w;
            EXPECT_TRUE(box[0] >= 0.0 && box[2] <= 612.0 && box[1] >= 0.0 && box[3] <= 792.0) << w;
            EXPECT_TRUE(w.contains("file")) << w;
            for (const planted_word &p : planted) {
                if (w["text"].get<std::string>().find(p.word) == std::string::npos)
                    continue;
                seen.insert(p.word);
                EXPECT_EQ(w["file"], p.file) << p.where;
                EXPECT_EQ(w["line"], line_of(p.file, p.marker)) << p.where;
                EXPECT_EQ(record["count0"], record["page"]) << p.where;
                pages[p.word] = record["page"];
                lefts[p.word] = box[0];
            }
        }
    }
    // One object per typeset line: a line of the text output that holds
    // several (a word hyphenated at its end is joined with the rest of the
    // next line) is the texts of consecutive objects with a space between.
    std::vector<std::string> rejoined;
    std::size_t k = 0;
    for (const std::string &want : text_lines) {
        std::string got = k < json_lines.size() ? json_lines[k++] : "";
        while (got.size() < want.size() && k < json_lines.size())
            got += " " + json_lines[k++];
        rejoined.push_back(got);
    }
    EXPECT_EQ(k, json_lines.size());
    EXPECT_EQ(rejoined, text_lines);
    EXPECT_GT(json_lines.size(), text_lines.size());
    EXPECT_EQ(seen.size(), std::size(planted));
    // The places are what the document makes them.
    EXPECT_GT(lefts["secnd"], 306.0);                 // right of the page's middle
    EXPECT_LT(lefts["recieve"], 306.0);
    EXPECT_GT(pages["pagge"], pages["secnd"]);
    EXPECT_EQ(pages["recieve"], 1);

    // The page numbers at the pages' feet are marked.
    std::vector<std::string> margins;
    for (const std::string &line : lines_of(sift_in(dir, {"--json"}).out)) {
        nlohmann::json record = nlohmann::json::parse(line);
        if (record.value("margin", false))
            margins.push_back(record["text"]);
    }
    EXPECT_EQ(margins, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(SourceLines, PrefixIsTheFirstWordsFileAndLineBeforeThePageNumber)
{
    run_result text = sift_in(dir, {"-n"});
    run_result placed = sift_in(dir, {"-s", "-n"});
    ASSERT_EQ(placed.rc, 0) << placed.err;
    std::vector<std::string> plain = lines_of(text.out), prefixed = lines_of(placed.out);
    ASSERT_EQ(plain.size(), prefixed.size());
    const std::string section_line = "doc.tex:" + std::to_string(line_of("doc.tex", "Intrduction")) + ":";
    EXPECT_EQ(prefixed[0], section_line + "1:1 The Intrduction");
    for (std::size_t i = 0; i < plain.size(); i++) {
        const std::string &line = prefixed[i];
        std::size_t colon = line.find(':');
        std::size_t second = colon == std::string::npos ? colon : line.find(':', colon + 1);
        if (!has_word(plain[i].substr(plain[i].find(':') + 1))) {
            EXPECT_EQ(line, plain[i]);   // no word, no source line
            continue;
        }
        ASSERT_NE(second, std::string::npos) << line;
        std::string file = line.substr(0, colon);
        EXPECT_TRUE(file == "doc.tex" || file == "first.tex" || file == "second.tex") << line;
        EXPECT_GT(std::stoi(line.substr(colon + 1, second - colon - 1)), 0) << line;
        EXPECT_EQ(line.substr(second + 1), plain[i]);
    }
}

// A copy of the document whose SyncTeX file is made stale or removed.
std::string copy_of_document(const std::string &name)
{
    std::string d = scratch_dir(name);
    for (const char *file : {"doc.tex", "first.tex", "second.tex", "doc.dvi", "doc.synctex.gz"})
        write_file(d + "/" + file, read_file(dir + "/" + file));
    return d;
}

TEST_F(SourceLines, StaleOrMissingSyncTeXFileGivesOneWarningAndPages)
{
    std::string stale = copy_of_document("source_lines_stale");
    // The SyncTeX file an hour older than the DVI file.
    struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(utimes((stale + "/doc.synctex.gz").c_str(), times), 0);
    std::string missing = copy_of_document("source_lines_missing");
    ASSERT_EQ(std::remove((missing + "/doc.synctex.gz").c_str()), 0);

    // Without source lines: the DVI file and the physical page.
    std::map<std::string, int> pages;
    for (const std::string &line : lines_of(sift_in(dir, {"--json"}).out)) {
        nlohmann::json record = nlohmann::json::parse(line);
        for (const auto &w : record["words"])
            pages[w["text"]] = record["page"];
    }
    std::string report;
    for (const planted_word &p : planted) {
        std::string word = p.word;
        int page = pages.count(word) ? pages[word] : pages[word + "."];
        report += "doc.dvi:" + std::to_string(page) + ": " + word + "\n";
    }
    const struct {
        std::string folder;
        std::string warning;
    } cases[] = {
        {stale, "SyncTeX file `doc.synctex.gz' is older than `doc.dvi'; no source lines"},
        {missing, "No SyncTeX file `doc.synctex.gz' (latex -synctex=1 writes it); no source lines"},
    };
    run_result text = sift_in(dir, {});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.warning);
        if (dictionary_at_hand("hunspell")) {
            run_result r = sift_in(c.folder, {"--spell"});
            EXPECT_EQ(r.rc, 10);
            EXPECT_EQ(r.out, report);
            EXPECT_EQ(r.err, "\nWarning: " + c.warning + "\n");
        }
        run_result s = sift_in(c.folder, {"-s"});
        EXPECT_EQ(s.rc, 0);
        EXPECT_EQ(s.out, text.out);
        EXPECT_EQ(s.err, "\nWarning: " + c.warning + "\n");
    }
}

TEST_F(SourceLines, MissingCheckerOrDictionaryNamesTheDebianPackage)
{
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> env;
        std::string package;
    } cases[] = {
        {{"--spell"}, {"PATH=/nonexistent"}, "install the Debian package hunspell\n"},
        {{"--spell=aspell"}, {"PATH=/nonexistent"}, "install the Debian package aspell\n"},
        {{"--spell", "--lang=xx_YY"}, {}, "install the Debian package hunspell-xx-yy\n"},
        {{"--spell=aspell", "--lang=xx_YY"}, {}, "install the Debian package aspell-xx\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv = {wordsift_path(), "-q"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back("doc.dvi");
        run_options opt;
        opt.cwd = dir;
        opt.env = {std::string("ZELMARDIR=") + SIFT_BUILD_DIR};
        opt.env.insert(opt.env.end(), c.env.begin(), c.env.end());
        bool needs_program = c.env.empty();
        std::string program = c.options[0] == "--spell" ? "hunspell" : "aspell";
        if (needs_program && program_path(program) == program)
            continue;
        run_result r = run_command(argv, opt);
        EXPECT_EQ(r.rc, 11) << r.err;
        EXPECT_EQ(r.out, "");
        ASSERT_GE(r.err.size(), c.package.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - c.package.size()), c.package) << r.err;
    }
}

// A plain TeX document whose \count0 starts again on its second page: -n
// prints the count, -P -n the physical page; spelled right, --spell is
// silent with exit code 0.
TEST(PhysicalPages, PrintedWithPAndCleanSpellingExitsZero)
{
    std::string d = scratch_dir("physical_pages");
    write_file(d + "/doc.tex", "\\parindent=0pt \\pageno=7\nThe first page.\\vfill\\eject\n"
                               "\\pageno=7\nThe second page.\n\\bye\n");
    run_options opt;
    opt.cwd = d;
    run_result tex = run_command({program_path("tex"), "-interaction=nonstopmode", "doc.tex"}, opt);
    if (tex.rc != 0)
        GTEST_SKIP() << "tex could not typeset the document";

    run_result counts = sift_in(d, {"-n"});
    run_result physical = sift_in(d, {"-n", "-P"});
    EXPECT_EQ(physical.rc, 0);
    EXPECT_EQ(physical.err, "");
    std::vector<std::string> a = lines_of(counts.out), b = lines_of(physical.out);
    ASSERT_EQ(a.size(), b.size());
    std::vector<std::string> firsts;
    for (std::size_t i = 0; i < a.size(); i++) {
        if (a[i].find("page.") == std::string::npos)
            continue;
        EXPECT_EQ(a[i].substr(0, 2), "7:");
        firsts.push_back(b[i].substr(0, 2));
        EXPECT_EQ(a[i].substr(2), b[i].substr(2));
    }
    EXPECT_EQ(firsts, (std::vector<std::string>{"1:", "2:"}));

    // The JSON lines carry both; the first line of each page stands one
    // inch from the left edge and one inch and \topskip (10 pt, magnified
    // by \mag) from the top.
    for (const char *mag : {"1000", "2000"}) {
        SCOPED_TRACE(mag);
        std::string dm = scratch_dir(std::string("physical_pages_") + mag);
        write_file(dm + "/doc.tex", std::string("\\mag=") + mag + "\n" + read_file(d + "/doc.tex"));
        opt.cwd = dm;
        ASSERT_EQ(run_command({program_path("tex"), "-interaction=nonstopmode", "doc.tex"}, opt).rc, 0);
        run_result json = sift_in(dm, {"--json"});
        std::vector<std::pair<int, int>> pages;
        double topskip = 10 * 72 / 72.27 * std::stoi(mag) / 1000;
        for (const std::string &line : lines_of(json.out)) {
            nlohmann::json record = nlohmann::json::parse(line);
            if (record["text"].get<std::string>().find("page.") == std::string::npos)
                continue;
            pages.push_back({record["page"], record["count0"]});
            const auto &box = record["words"][0]["box"];
            double top = box[1], bottom = box[3];
            EXPECT_NEAR(box[0].get<double>(), 72.0, 0.01);
            EXPECT_NEAR(top + 0.75 * (bottom - top), 72.0 + topskip, 0.02);
        }
        EXPECT_EQ(pages, (std::vector<std::pair<int, int>>{{1, 7}, {2, 7}}));
    }

    if (program_path("hunspell") != "hunspell") {
        run_result spell = sift_in(d, {"--spell"});
        EXPECT_EQ(spell.rc, 0) << spell.err;
        EXPECT_EQ(spell.out, "");
    }
}

// JSON and --spell convert with the adaptive spacing: running heads and
// page-number footers are marked in the JSON lines, and --spell passes over
// them, so that a misspelled word hyphenated across a page break is
// reported whole, on the page where it starts.
TEST(RunningHeads, MarkedInJsonAndPassedOverBySpell)
{
    std::string d = scratch_dir("running_heads_json");
    if (!typeset_in(d, "tex",
                    "\\parindent=0pt \\hsize=3in \\headline={\\tenrm Running head\\hfil}\n"
                    "\\footline={\\hss\\tenrm\\folio\\hss}\n"
                    "one\\par two\\par three inter-\\vfill\\eject nashional four\\par five\\vfill\\eject\n"
                    "six\\par seven\\bye\n"))
        GTEST_SKIP() << "tex could not typeset the document";

    run_result json = sift_in(d, {"--json"});
    ASSERT_EQ(json.rc, 0) << json.err;
    std::vector<std::string> margins, text;
    for (const std::string &line : lines_of(json.out)) {
        nlohmann::json record = nlohmann::json::parse(line);
        std::string t = std::to_string(record["page"].get<int>()) + " " + record["text"].get<std::string>();
        (record.value("margin", false) ? margins : text).push_back(t);
        for (const auto &word : record["words"])
            EXPECT_EQ(word.value("margin", false), record.value("margin", false)) << line;
    }
    // The first page's head has no page before to repeat.
    EXPECT_EQ(margins, (std::vector<std::string>{"1 1", "2 Running head", "2 2", "3 Running head", "3 3"}));
    EXPECT_EQ(text, (std::vector<std::string>{"1 Running head", "1 one", "1 two", "1 three inter-",
                                              "2 nashional four", "2 five", "3 six", "3 seven"}));

    run_result spell = sift_in(d, {"--spell"});
    if (spell.rc == 11)
        GTEST_SKIP() << "hunspell or its English dictionary is missing";
    EXPECT_EQ(spell.rc, 10) << spell.err;
    EXPECT_EQ(spell.out, "doc.dvi:1: internashional\n");
    run_result classic = sift_in(d, {"--spell", "--spacing=classic"});
    EXPECT_EQ(classic.out, "doc.dvi:2: nashional\n");
}

// Hebrew turned into reading order: each word's box is that of its own
// glyphs, the first word of a phrase standing right of the second.
TEST(RightToLeft, WordsKeepTheirBoxesInJson)
{
    std::string d = scratch_dir("right_to_left_json");
    if (!typeset_in(d, "latex",
                    "\\documentclass{article}\\usepackage{cjhebrew}\\pagestyle{empty}\\begin{document}\n"
                    "Phrase: \\<hmlk hgdwl> end\\end{document}\n"))
        GTEST_SKIP() << "latex could not typeset the document (cjhebrew missing?)";
    run_result json = sift_in(d, {"--json"});
    ASSERT_EQ(json.rc, 0) << json.err;
    std::vector<std::string> texts;
    std::vector<double> left, right;
    for (const std::string &line : lines_of(json.out)) {
        nlohmann::json record = nlohmann::json::parse(line);
        for (const auto &word : record["words"]) {
            texts.push_back(word["text"].get<std::string>());
            left.push_back(word["box"][0].get<double>());
            right.push_back(word["box"][2].get<double>());
        }
    }
    ASSERT_EQ(texts, (std::vector<std::string>{"Phrase:", "המלך", "הגדול", "end"}));
    EXPECT_LT(right[0], left[2]);   // Phrase: | הגדול | המלך | end
    EXPECT_LE(right[2], left[1]);
    EXPECT_LT(right[1], left[3]);
}

// An environment that writes its body verbatim to a file and typesets it
// from there (as manuals do to show examples): SyncTeX places the words in
// the written file, which the next use overwrites. TeX's log names the
// files the run wrote; their words stand at the lines of doc.tex they were
// copied from. Without the log they keep the written file's lines.
TEST(WrittenFiles, WordsReadBackStandAtTheLinesTheyWereCopiedFrom)
{
    std::string d = scratch_dir("written_files");
    write_file(d + "/doc.tex", R"(\documentclass{article}
\usepackage{verbatim}
\newwrite\shownout
\makeatletter
\newenvironment{shown}{\begingroup\@bsphack
  \immediate\openout\shownout\jobname.shw
  \let\do\@makeother\dospecials\catcode`\^^M\active
  \def\verbatim@processline{\immediate\write\shownout{\the\verbatim@line}}%
  \verbatim@start}%
 {\immediate\closeout\shownout\@esphack\endgroup
  \par\noindent\fbox{\parbox{.8\linewidth}{\input{\jobname.shw}}}\par}
\makeatother
\begin{document}
Some words of the running text come before the first example.
\begin{shown}
The first example has a line of good words.
Its second line holds a mistaek for the test.
\end{shown}
More running text stands between the two examples.
\begin{shown}
The second example overwrites the file.
\end{shown}
\end{document}
)");
    run_options opt;
    opt.cwd = d;
    if (run_command({program_path("latex"), "-synctex=1", "-interaction=nonstopmode", "-halt-on-error", "doc.tex"},
                    opt).rc != 0)
        GTEST_SKIP() << "latex could not typeset the document";
    run_result spell = sift_in(d, {"--spell"});
    if (spell.rc == 11)
        GTEST_SKIP() << "hunspell or its English dictionary is missing";
    EXPECT_EQ(spell.rc, 10) << spell.err;
    EXPECT_EQ(spell.out, "doc.tex:17: mistaek\n");

    // Every word of both examples at its line of doc.tex.
    run_result json = sift_in(d, {"--json"});
    ASSERT_EQ(json.rc, 0) << json.err;
    std::map<std::string, std::string> place;
    for (const std::string &line : lines_of(json.out)) {
        nlohmann::json record = nlohmann::json::parse(line);
        for (const auto &word : record["words"])
            if (word.contains("file"))
                place[word["text"].get<std::string>()] =
                    word["file"].get<std::string>() + ":" + std::to_string(word["line"].get<int>());
    }
    EXPECT_EQ(place["good"], "doc.tex:16");
    EXPECT_EQ(place["mistaek"], "doc.tex:17");
    EXPECT_EQ(place["overwrites"], "doc.tex:21");
    EXPECT_EQ(place["between"], "doc.tex:19");

    ASSERT_EQ(std::remove((d + "/doc.log").c_str()), 0);
    EXPECT_EQ(sift_in(d, {"--spell"}).out, "doc.shw:2: mistaek\n");
}

} // namespace
