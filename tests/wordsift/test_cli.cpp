// The converter's command line: options, banner, usage text, file names.
#include "common.h"

#include <unistd.h>

// Expected standard error for the banner. With -V it is printed and the run ends with 0, even when
// -q comes before or after it or an operand follows.
static const std::string banner_text =
    "wordsift 1.0c \nkpathsea version 3.3.1\nconverts dvi files into readable text files\n\n";
// Printed after the banner whenever the options or the operand count are wrong, with exit code 1.
// A bad option is first named on a line of its own.
static const std::string usage_text =
    "\nUsage: wordsift [<options>] <dvi_file> [<output_file>]\n"
    "\nOptions:\n"
    "  -h, --help                        Give this help\n"
    "  -V, --version                     Display version number\n"
    "  -c NAME, --conversion-table=NAME  Use conversion table <NAME>, \n"
    "                                    default is <DEFAULT>\n"
    "  -d FILE, --parameter-file=FILE    Name of parameter file, default is plain.wst\n"
    "  -l, --letters-only                Letters only\n"
    "  -n, --page-number                 Insert page number at start of each line\n"
    "  -o NAME, --output-table=NAME      Use output table <NAME>, default is <DEFAULT>\n"
    "  -q, --quiet                       Don't display logo\n"
    "  -u, --omit-unprintable            Suppress output of names of unprintable characters\n"
    "  -v  --verbose                     Be verbose: display page numbers\n"
    "  -w FACTOR, --word-space=FACTOR    Set factor for word space, default is 1.0\n"
    "  -y FACTOR, --vert-space=FACTOR    Set factor for vertical space, default is 0.9\n"
    "\nExample: wordsift myfile.dvi\n";

// One run: the arguments given to wordsift, the expected exit code, and the whole expected
// standard error.
struct cli_case {
    std::vector<std::string> args;
    int rc;
    std::string err;   // whole standard error
};

TEST(CommandLine, BannerUsageAndExitCodes)
{
    dvi_writer d = doc_start();
    d.text("ab").eop().post();
    std::string dir = basic_dir("cli_table", d.b);
    // "t" is the parameter file of the fixture folder, in.dvi its DVI file.
    const std::string ok_err = "";
    // Exit codes are 0 for success or -V, 1 for usage errors (unknown options, a missing option
    // value, bad factors, too many operands) and 2 for file errors. The factors accept 0.01 and 10
    // but refuse 0.005, 10.5, trailing junk, empty text, nan and inf. A DVI name of 255 characters
    // passes the length check and only fails to open, while 256 is too long.
    const cli_case cases[] = {
        {{"-V"}, 0, banner_text},
        {{"-q", "-V"}, 0, banner_text},
        {{"-V", "-q"}, 0, banner_text},
        {{"-V", "-h"}, 0, banner_text},
        {{"-V", "in"}, 0, banner_text},
        {{}, 1, banner_text + banner_text + usage_text},
        {{"-q"}, 1, banner_text + usage_text},
        {{"-h"}, 1, banner_text + usage_text},
        {{"--help", "in"}, 1, banner_text + usage_text},
        {{"-q", "a", "b", "c"}, 1, banner_text + usage_text},
        {{"-q", "in", "-c"}, 1, "Unknown option -c\n" + banner_text + usage_text},
        {{"-q", "-D", "in"}, 1, "Unknown option -D\n" + banner_text + usage_text},
        {{"-q", "-x", "in"}, 1, "Unknown option -x\n" + banner_text + usage_text},
        {{"-q", "-dt", "-w", "0.01", "in"}, 0, ""},
        {{"-q", "-dt", "-w", "10", "in"}, 0, ""},
        {{"-q", "-dt", "-y", "0.01", "in"}, 0, ""},
        {{"-q", "-dt", "--vert-space=10", "in"}, 0, ""},
        {{"-q", "-dt", "-w", "0.005", "in"}, 1, banner_text + usage_text},
        {{"-q", "-dt", "-w", "10.5", "in"}, 1, banner_text + usage_text},
        {{"-q", "-dt", "-w", "1x", "in"}, 1, banner_text + usage_text},
        {{"-q", "-dt", "-w", "", "in"}, 1, banner_text + usage_text},
        {{"-q", "-dt", "-w", "nan", "in"}, 1, banner_text + usage_text},
        {{"-q", "-dt", "-y", "0.005", "in"}, 1, banner_text + usage_text},
        {{"-q", "-dt", "--word-space=inf", "in"}, 1, banner_text + usage_text},
        {{"-dt", "in"}, 0, banner_text},
        {{"-dt", "in", "-q"}, 0, ""},   // options after the operands
        {{"-q", "-dt", "in.DVI"}, 2, "in.DVI is not a \"dvi\" file name!\n"},
        {{"-q", "-dt", "sub/"}, 2, "You forget to write dvi file name!\n"},
        {{"-q", "-dt", "missing"}, 2, "\n*** Cannot open input file `missing.dvi'\n"},
        {{"-q", "-dt", "in", "no/such/dir/out"}, 2, "\n*** Cannot open output file `no/such/dir/out'\n"},
        {{"-q", "-dt", std::string(256, 'n')}, 2, "dvi file name is too long!\n"},
        {{"-q", "-dt", std::string(300, 'n') + ".dvi"}, 2, "dvi file name is too long!\n"},
        {{"-q", "-dt", std::string(255, 'n')}, 2, "\n*** Cannot open input file `" + std::string(255, 'n') + ".dvi'\n"},
        {{"-q", "-d", std::string(260, 'p'), "in"}, 2, "\n*** Parameter file name is too long\n"},
    };
    for (const cli_case &c : cases) {
        std::string shown;
        for (auto &a : c.args)
            shown += "[" + a.substr(0, 20) + "] ";
        run_result r = run_wordsift(c.args, dir);
        EXPECT_EQ(r.rc, c.rc) << shown << r.err;
        EXPECT_EQ(r.err, c.err) << shown;
        // Output is checked only for real conversions. The size check comes first, so args[1] is
        // never read for the one-argument {"-V"} case.
        if (c.rc == 0 && c.args.size() > 1 && c.args[0] != "-V" && c.args[1] != "-V") {
            // The two letters and the page-end mark, the same text the DVI tests show for one
            // page.
            EXPECT_EQ(r.out, "ab|") << shown;
        }
    }
}

TEST(CommandLine, BareNameAndNamedOutputFile)
{
    dvi_writer d = doc_start();
    d.text("ab").eop().post();
    std::string dir = basic_dir("cli_files", d.b);
    // With an output operand, standard output stays empty and the text goes to the file.
    run_result r = run_wordsift({"-q", "-dt", "in", "out"}, dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir + "/out"), "ab|");   // no extension added

    // --debugging may follow the operand; the count of automatons is written after the text.
    r = run_wordsift({"-q", "-dt", "in.dvi", "--debugging"}, dir);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "ab|1 automatons\n");
}

// An output operand that would destroy an input is refused, and the file is
// left as it was: the DVI file itself (by another path, too), or another
// file that is a DVI file, as a glob such as *.dvi gives. Any other existing
// file is overwritten as always.
TEST(CommandLine, OutputThatIsADviFileIsRefused)
{
    dvi_writer d = doc_start();
    d.text("ab").eop().post();
    std::string dir = basic_dir("cli_overwrite", d.b);
    write_file(dir + "/other.dvi", d.b);
    write_file(dir + "/notes.txt", "old text");
    // One byte is too little to be judged a DVI file, so this file is treated like any other file
    // and overwritten.
    write_file(dir + "/short.dvi", "\xF7");
    struct {
        const char *output;
        int rc;
        std::string err;
    } cases[] = {
        {"in.dvi", 2, "\n*** Output file `in.dvi' is the input file; it is not overwritten\n"},
        {"./in.dvi", 2, "\n*** Output file `./in.dvi' is the input file; it is not overwritten\n"},
        {"other.dvi", 2, "\n*** Output file `other.dvi' is a DVI file; it is not overwritten\n"},
        {"notes.txt", 0, ""},
        {"short.dvi", 0, ""},   // not a DVI file: one byte only
    };
    for (const auto &c : cases) {
        // Read before the run, so that a refused case can be checked as left unchanged.
        std::string before = read_file(dir + "/" + c.output);
        run_result r = run_wordsift({"-q", "-dt", "in", c.output}, dir);
        EXPECT_EQ(r.rc, c.rc) << c.output;
        EXPECT_EQ(r.err, c.err) << c.output;
        // A refused output keeps its old bytes; an accepted one holds exactly the converted text.
        EXPECT_EQ(read_file(dir + "/" + c.output), c.rc ? before : "ab|") << c.output;
    }
    // No case, refused or not, changed the input itself.
    EXPECT_EQ(read_file(dir + "/in.dvi"), d.b);
}

TEST(CommandLine, FullDeviceEndsWithWriteError)
{
    // /dev/full accepts opening but fails every write with ENOSPC. Where it is missing, the test
    // has nothing to check.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full on this system";
    dvi_writer d = doc_start();
    d.text("ab").eop().post();
    std::string dir = basic_dir("cli_full", d.b);
    const std::string msg = "\n*** Error while writing to output file: No space left on device\n";
    run_result r = run_wordsift({"-q", "-dt", "in", "/dev/full"}, dir);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err, msg);

    // Standard output is now the full device, with no output operand. run_command is called
    // directly, so the font search variables are set by hand.
    run_options opt;
    opt.cwd = dir;
    opt.stdout_path = "/dev/full";
    opt.env = {"TFMFONTS=" + dir + ":", "MKTEXTFM=0"};
    r = run_command({wordsift_path(), "-q", "-dt", "in"}, opt);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err, msg);

    // More text than the output buffer holds fails while converting.
    dvi_writer big = doc_start();
    // Each round is eight letters and a word space, which makes 45000 bytes. The failure then
    // comes while converting, not only when the output is closed at the end.
    for (int i = 0; i < 5000; i++)
        big.text("abcdefgh").right(200000);
    big.eop().post();
    write_file(dir + "/big.dvi", big.b);
    r = run_wordsift({"-q", "-dt", "big", "/dev/full"}, dir);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err, msg);
}

TEST(CommandLine, ClosedPipeEndsWithWriteError)
{
    dvi_writer big = doc_start();
    // 20000 rounds of nine bytes give 180000 bytes, far more than a pipe holds once its reader is
    // gone.
    for (int i = 0; i < 20000; i++)
        big.text("abcdefgh").right(200000);
    big.eop().post();
    std::string dir = basic_dir("cli_pipe", big.b);
    run_options opt;
    opt.cwd = dir;
    // W carries the binary's path, so the script can quote it as "$W" whatever characters it
    // contains.
    opt.env = {"TFMFONTS=" + dir + ":", "MKTEXTFM=0", "W=" + wordsift_path()};
    // head reads one byte and exits, which closes the read end. PIPESTATUS[0] is wordsift's exit
    // code, and its standard error, held in err, is printed after that code.
    run_result r = run_command({"/bin/bash", "-c", "\"$W\" -q -dt in 2>err | head -c 1 >/dev/null; echo ${PIPESTATUS[0]}; cat err"}, opt);
    EXPECT_EQ(r.out, "2\n\n*** Error while writing to output file: Broken pipe\n");
}
