/*
 * Supports the compiler's tests with in-process compilation, runs of the compiler program, and
 * readable pictures of compiled automata. compile_text sets the compiler's global debugging flag
 * and captures both standard streams around compile_memory. It turns a fatal error into an exit
 * code plus a report. compile_valid and check_file pass the bytes through wst_problems and then
 * decode them with wst_read. describe_automaton walks the decoded states and productions,
 * replacing symbol numbers with their texts from the file's string list.
 */
#include "helpers.h"

#include "args.h"
#include "driver.h"
#include "fatal.h"

#include <gtest/gtest.h>

const std::string banner_text =
    "siftcomp 1.0b \ncompiles a wordsift parameter file into binary format for wordsift\n\n";
// usage_text starts with banner_text, so a run expected to print both shows the banner twice.
const std::string usage_text = banner_text +
                               "\nUsage: siftcomp [-q] <input_file> [<output_file>]\n"
                               "\nOptions:\n"
                               "  -h, --help                        Give this help\n"
                               "  -V, --version                     Display version number\n"
                               "  -q, --quiet                       Don't display logo\n";

compiled compile_text(const std::string &src, bool debug)
{
    compiled c;
    std::string report;
    // debugging is shared compiler state, so it is cleared again before returning; otherwise one
    // debug compilation would make later ones print a listing.
    siftcomp::debugging = debug;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    try {
        // On a fatal error, bytes stays empty and rc takes the error's code in the handler.
        c.bytes = siftcomp::compile_memory(src);
    } catch (const sift::fatal_error &e) {
        c.rc = e.rc;
        report = e.report;
    }
    c.listing = testing::internal::GetCapturedStdout();
    // err reads as standard error with the fatal report appended last.
    c.err = testing::internal::GetCapturedStderr() + report;
    siftcomp::debugging = 0;
    return c;
}

wst_file compile_valid(const std::string &src)
{
    compiled c = compile_text(src);
    // These are EXPECT checks, not ASSERT checks, so a failure is recorded and the bytes are still
    // decoded and returned.
    EXPECT_EQ(c.rc, 0) << c.err;
    EXPECT_EQ(wst_problems(c.bytes), "");
    return wst_read(c.bytes);
}

run_result run_siftcomp(const std::vector<std::string> &args, const std::string &dir, const std::string &input)
{
    std::vector<std::string> argv{siftcomp_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    run_options opt;
    // Running in dir makes relative operands such as p.par and the default output name resolve
    // inside the scratch directory.
    opt.cwd = dir;
    opt.input = input;
    return run_command(argv, opt);
}

wst_file check_file(const std::string &path)
{
    std::string bytes = read_file(path);
    EXPECT_EQ(wst_problems(bytes), "") << path;
    return wst_read(bytes);
}

static std::string list_text(const wst_file &f, const std::vector<unsigned> &symbols)
{
    std::string s = "(";
    for (size_t i = 0; i < symbols.size(); i++)
        s += (i ? " " : "") + f.strings.at(symbols[i]);
    return s + ")";
}

std::string describe_automaton(const wst_file &f, unsigned k)
{
    const wst_automaton &a = f.automata.at(k);
    std::string d;
    for (unsigned s = 0; s < a.state_count; s++) {
        d += std::to_string(s) + ":";
        for (const auto &t : a.transitions(s))
            d += " " + f.strings.at(t[0]) + ">" + std::to_string(t[1]);
        // 0xFFFF marks a state with no default production, so its line ends after the transitions,
        // as with "0: a>1 d>4".
        if (a.def_output[s] != 0xFFFF)
            d += " def=" + std::to_string(a.def_output[s]);
        d += "\n";
    }
    for (unsigned p = 0; p < a.prod_count; p++)
        d += "p" + std::to_string(p) + ": " + list_text(f, a.production(p)) + "\n";
    return d;
}
