// The command line: options, operands, output names, messages, exit codes.
#include "helpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const std::string &path)
{
    // Only success matters: the tests ask whether a run created a file, not what kind of file it
    // is.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

TEST(CommandLine, BannerUsageAndVersion)
{
    std::string dir = scratch_dir("cmdline_banner");
    // An empty parameter file compiles without error, so the rows that name p.par test only the
    // options.
    write_file(dir + "/p.par", "");
    // Each row gives the arguments, the exit code and the whole of standard error, and standard
    // output must stay empty in every row. -V wins over -q in either order and over an unknown
    // option, long options may be abbreviated (--vers, --he), and three operands give the usage.
    const struct {
        std::vector<std::string> args;
        int rc;
        std::string err;
    } cases[] = {
        {{}, 1, banner_text + usage_text},
        {{"-q"}, 1, usage_text},
        {{"-V"}, 0, banner_text},
        {{"--version"}, 0, banner_text},
        {{"--vers"}, 0, banner_text},
        {{"-q", "-V"}, 0, banner_text},
        {{"-V", "-q"}, 0, banner_text},
        {{"-V", "-x"}, 0, banner_text},
        {{"-h"}, 1, usage_text},
        {{"-q", "--help"}, 1, usage_text},
        {{"-q", "--he", "p.par"}, 1, usage_text},
        {{"-x", "p.par"}, 1, "Unknown option -x\n" + usage_text},
        {{"-q", "a", "b", "c"}, 1, usage_text},
        {{"p.par"}, 0, banner_text},
        {{"p.par", "-q", "out"}, 0, ""},
        {{"-qD", "p.par"}, 0, ""},
        {{"--quiet", "--verbose", "p.par"}, 0, "Parsing...\n"},
    };
    for (const auto &c : cases) {
        run_result r = run_siftcomp(c.args, dir);
        std::string args;
        for (const std::string &a : c.args)
            args += a + " ";
        EXPECT_EQ(r.rc, c.rc) << args;
        EXPECT_EQ(r.err, c.err) << args;
        EXPECT_EQ(r.out, "") << args;
    }
}

TEST(CommandLine, ProgressLinesAndListing)
{
    std::string dir = scratch_dir("cmdline_verbose");
    write_file(dir + "/p.par", "(conversion c (a b)) (conversion <d e>)");
    // -v prints one progress line per conversion table with its name in angle brackets. -D lists
    // the first table's two states and then the second table's single state on standard output.
    run_result r = run_siftcomp({"-q", "-v", "-D", "p.par"}, dir);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.err, "Parsing...\nComputing <c>...\nComputing <d e>...\n");
    EXPECT_EQ(r.out, "State 0:\nEND & <a> -> 1\n\nState 1:\n\nState 0:\n\n");
    // Without an output operand, p.par yields p.wst.
    check_file(dir + "/p.wst");
}

TEST(CommandLine, OutputNames)
{
    std::string dir = scratch_dir("cmdline_names");
    mkdir((dir + "/a.b").c_str(), 0755);
    const char *inputs[] = {"plain.txt", "plain", "a.b/paper"};
    for (const char *in : inputs)
        write_file(dir + "/" + in, "(letters a)");
    // The output name drops the input's last extension and adds .wst. A dot in a directory name,
    // as in a.b/paper, is not taken as an extension, and an operand written with or without .wst
    // gives the same file.
    const struct {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"plain.txt"}, "plain.wst"},
        {{"plain"}, "plain.wst"},
        {{"a.b/paper"}, "a.b/paper.wst"},
        {{"plain", "b"}, "b.wst"},
        {{"plain", "c.wst"}, "c.wst"},
        {{"plain", "a.b/out"}, "a.b/out.wst"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args{"-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The old output is removed first, so check_file reads only what this run wrote.
        unlink((dir + "/" + c.output).c_str());
        run_result r = run_siftcomp(args, dir);
        EXPECT_EQ(r.rc, 0) << c.output << r.err;
        check_file(dir + "/" + c.output);
    }
    // a.wst would come from cutting a.b/paper at the directory's dot.
    EXPECT_FALSE(exists(dir + "/a.wst"));
}

TEST(CommandLine, FileErrors)
{
    std::string dir = scratch_dir("cmdline_files");
    write_file(dir + "/p.par", "(letters a)");
    write_file(dir + "/bad.par", "(letters 1)");
    write_file(dir + "/x.y.par", "");
    // full.wst links to /dev/full, so the output opens but the write fails.
    symlink("/dev/full", (dir + "/full.wst").c_str());
    // Exit code 1 is for command-line faults, 2 for files that cannot be opened, named or written,
    // and 3 for a syntax error with its file and line. x.y.par loses only .par, and the remaining
    // x.y still has a dot, so it is refused.
    const struct {
        std::vector<std::string> args;
        int rc;
        std::string err;
    } cases[] = {
        {{"missing.par"}, 2, "siftcomp: Cannot open input file `missing.par'\n"},
        {{"-"}, 1, "siftcomp: Output file name is missing\n"},
        {{"p.par", "-"}, 1, "siftcomp: Output file name is missing\n"},
        {{"p.par", "b.bin"}, 2, "b.bin is not a \"wst\" file name!\n"},
        {{"x.y.par"}, 2, "x.y is not a \"wst\" file name!\n"},
        {{"p.par", "dir/"}, 2, "You forget to write dvi file name!\n"},
        {{"p.par", "nodir/out"}, 2, "siftcomp: Cannot open output file `nodir/out.wst'\n"},
        {{"bad.par"}, 3, "bad.par:1: Character name or `)' expected\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args{"-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run_result r = run_siftcomp(args, dir);
        EXPECT_EQ(r.rc, c.rc) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    // A device that is full refuses the write.
    if (access("/dev/full", W_OK) == 0) {
        run_result full = run_siftcomp({"-q", "p.par", "full"}, dir);
        EXPECT_EQ(full.rc, 2);
        EXPECT_EQ(full.err, "siftcomp: Cannot write to output file `full.wst'\n");
    }

    // A missing input creates no output; a bad one leaves an empty file.
    EXPECT_FALSE(exists(dir + "/missing.wst"));
    EXPECT_EQ(read_file(dir + "/bad.wst"), "");

    // Without -q the banner comes first.
    run_result r = run_siftcomp({"p.par", "b.bin"}, dir);
    EXPECT_EQ(r.err, banner_text + "b.bin is not a \"wst\" file name!\n");
}
