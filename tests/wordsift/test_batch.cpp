// Batch mode: many documents in one run, each converted as it would be
// alone, in the order of the inputs; a bad document is recorded and the
// others go on.
#include "common.h"

#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

namespace {

bool exists(const std::string &path)
{
    // True whenever stat succeeds, whatever kind of entry the path names.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A folder with the usual fixture and documents of several kinds: good
// ones, one that is not a DVI file, one cut short, one whose font has no
// TFM file.
std::string batch_dir(const std::string &name)
{
    // in.dvi prints "ab", a gap and "cd"; two.dvi has "xyz", a line down, "q" and a second page
    // "r".
    dvi_writer one = doc_start();
    one.text("ab").right(200000).text("cd").eop().post();
    dvi_writer two = doc_start();
    two.text("xyz").down(655360).text("q").eop().bop({2}).text("r").eop().post();
    dvi_writer nofont;
    nofont.pre().bop({1}).fnt_def(1, "nosuchfont").fnt(1).text("a").eop().post();
    std::string dir = basic_dir(name, one.b);
    write_file(dir + "/two.dvi", two.b);
    write_file(dir + "/bad.dvi", "not a dvi file");
    // The first half of two's bytes, so the stream ends partway through a document.
    write_file(dir + "/cut.dvi", two.b.substr(0, two.b.size() / 2));
    write_file(dir + "/nofont.dvi", nofont.b);
    return dir;
}

std::vector<nlohmann::json> records(const std::string &out)
{
    // One JSON object per output line; a line that fails to parse throws and fails the test.
    std::vector<nlohmann::json> r;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        r.push_back(nlohmann::json::parse(line));
    return r;
}

} // namespace

TEST(Batch, JsonRecordsInInputOrderWithFailuresRecorded)
{
    std::string dir = batch_dir("batch_json");
    // Names given without .dvi, a nonexistent "missing", and in.dvi given twice as "in" and
    // "in.dvi": in, two and in.dvi convert, the other four fail, and the run exits with 8.
    const std::vector<std::string> inputs = {"in", "bad.dvi", "two", "missing", "cut", "nofont", "in.dvi"};
    // Three workers, yet the records still come out in input order.
    std::vector<std::string> args = {"-q", "-dt", "--batch", "--json", "-j", "3"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    run_result r = run_wordsift(args, dir);
    EXPECT_EQ(r.rc, 8);
    EXPECT_EQ(r.err, "wordsift: 3 converted, 4 failed (exit code 2: 2, exit code 5: 2)\n");
    std::vector<nlohmann::json> got = records(r.out);
    ASSERT_EQ(got.size(), inputs.size()) << r.out;
    for (std::size_t i = 0; i < inputs.size(); i++) {
        const nlohmann::json &rec = got[i];
        EXPECT_EQ(rec["file"], inputs[i]);
        // Each document as the program gives it alone: text, message and
        // exit code.
        run_result alone = run_wordsift({"-q", "-dt", inputs[i]}, dir);
        EXPECT_EQ(rec["text"], alone.out) << inputs[i];
        if (alone.rc == 0) {
            EXPECT_EQ(rec["status"], "ok") << inputs[i];
            EXPECT_FALSE(rec.contains("exit_code")) << inputs[i];
        } else {
            EXPECT_EQ(rec["status"], "failed") << inputs[i];
            EXPECT_EQ(rec["exit_code"], alone.rc) << inputs[i];
            // The batch message is the single-run standard error without its leading "\n*** " and
            // trailing newline.
            EXPECT_EQ("\n*** " + rec["error"].get<std::string>() + "\n", alone.err) << inputs[i];
        }
    }
    // Record 2 is "two": the down move prints NEWLINE, and each page end prints NEWPAGE "|".
    EXPECT_EQ(got[2]["pages"], 2);
    EXPECT_EQ(got[2]["text"], "xyz\nq|r|");

    // One worker gives the same records.
    args[5] = "1";
    EXPECT_EQ(run_wordsift(args, dir).out, r.out);
}

TEST(Batch, TextFilesInAFolderAndNamesFromStandardInput)
{
    std::string dir = batch_dir("batch_files");
    run_options opt;
    opt.cwd = dir;
    opt.env = {"TFMFONTS=" + dir + ":", "MKTEXTFM=0", "ZELMARDIR"};
    // The blank line adds no input, giving two successes (in.dvi, two) and two failures (bad.dvi,
    // sub/two.dvi).
    opt.input = "in.dvi\ntwo\n\nbad.dvi\nsub/two.dvi\n";
    mkdir((dir + "/sub").c_str(), 0755);
    write_file(dir + "/sub/two.dvi", read_file(dir + "/two.dvi"));
    // "-" makes the program read input names from standard input, one per line.
    run_result r = run_command({wordsift_path(), "-q", "-dt", "--batch", "--output-dir", "texts", "-"}, opt);
    EXPECT_EQ(r.rc, 8);
    EXPECT_EQ(r.out, "");
    // sub/two.dvi maps to the same texts/two.txt as two, so it fails with exit code 2 instead of
    // overwriting.
    EXPECT_EQ(r.err, "wordsift: bad.dvi: Input file is not a DVI file (exit code 5)\n"
                     "wordsift: sub/two.dvi: Output file `texts/two.txt' is written for an earlier input (exit code 2)\n"
                     "wordsift: 2 converted, 2 failed (exit code 2: 1, exit code 5: 1)\n");
    EXPECT_EQ(read_file(dir + "/texts/in.txt"), run_wordsift({"-q", "-dt", "in"}, dir).out);
    EXPECT_EQ(read_file(dir + "/texts/two.txt"), "xyz\nq|r|");
    // A failed input leaves no text file behind.
    EXPECT_FALSE(exists(dir + "/texts/bad.txt"));
}

TEST(Batch, TimeLimitAndOptionsThatNeedBatch)
{
    std::string dir = batch_dir("batch_options");
    // A 1e-9 second limit makes the document fail with exit code 9 and the message "Time limit
    // reached".
    run_result r = run_wordsift({"-q", "-dt", "--batch", "--json", "--timeout", "1e-9", "two"}, dir);
    EXPECT_EQ(r.rc, 8);
    std::vector<nlohmann::json> got = records(r.out);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["exit_code"], 9);
    EXPECT_EQ(got[0]["error"], "Time limit reached");

    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--output-dir", "d", "in"}, "\n*** --output-dir, --timeout and --jobs need --batch\n"},
        {{"-j", "2", "in"}, "\n*** --output-dir, --timeout and --jobs need --batch\n"},
        {{"--batch", "--json", "-s", "in"}, "\n*** -s, -P and --spell do not go with --batch\n"},
        {{"--lang=de_DE", "in"}, "\n*** --lang needs --spell\n"},
        {{"--spell=ispell", "in"}, "\n*** Unknown spell checker `ispell' (hunspell or aspell)\n"},
        {{"--batch", "in"}, "\n*** --batch needs --json or --output-dir\n"},
        {{"--batch", "--json", "-j", "0", "in"}, "\n*** Invalid number of jobs `0'\n"},
        {{"--batch", "--json", "--timeout", "-1", "in"}, "\n*** Invalid time limit `-1'\n"},
    };
    // Each bad option combination exits with 1, puts its message on standard error and writes
    // nothing to standard output.
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-q", "-dt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run_result e = run_wordsift(args, dir);
        EXPECT_EQ(e.rc, 1) << c.err;
        EXPECT_EQ(e.err, c.err);
        EXPECT_EQ(e.out, "");
    }
}
