// Helpers of the compiler's tests.
#pragma once

#include "run.h"
#include "wst_check.h"

#include <string>
#include <vector>

// In-process compilation of a parameter text (the main file "-").
struct compiled {
    int rc = 0;              // 0, or the exit code of the fatal error
    std::string bytes;       // the binary parameter file when rc is 0
    std::string err;         // standard error, the report of a fatal error last
    std::string listing;     // standard output (the -D listing)
};
compiled compile_text(const std::string &src, bool debugging = false);

// compile_text that must succeed; checks every format invariant and returns
// the decoded file.
wst_file compile_valid(const std::string &src);

// Runs build/siftcomp with args in directory dir.
run_result run_siftcomp(const std::vector<std::string> &args, const std::string &dir, const std::string &input = "");

// Checks the binary parameter file at path against every format invariant
// (a gtest failure if it breaks one) and returns it decoded.
wst_file check_file(const std::string &path);

// One line per state, "s: in>target ... def=p" with symbol texts, then one
// line per production "p: (a b)": a compact picture of automaton k.
std::string describe_automaton(const wst_file &f, unsigned k);

extern const std::string banner_text;
extern const std::string usage_text;
