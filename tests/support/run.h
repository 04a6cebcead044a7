// Running the programs from tests: argv in, exit code and both output streams out.
#pragma once

#include <string>
#include <vector>

struct run_result {
    int rc = -1;          // exit code, or 128 + signal number
    std::string out;      // standard output
    std::string err;      // standard error
};

struct run_options {
    std::string input;                 // fed to standard input
    std::vector<std::string> env;      // "NAME=VALUE" set, or "NAME" unset, in the child
    std::string cwd;                   // working directory of the child, if not empty
    std::string stdout_path;           // if not empty, standard output goes to this file
};

run_result run_command(const std::vector<std::string> &argv, const run_options &opt = {});

// Paths of the built programs and of the test folders.
std::string siftcomp_path();
std::string wordsift_path();
std::string test_source_dir();

// A fresh empty directory under the build tree, removed by nothing (the build
// tree is disposable); name should be unique per test.
std::string scratch_dir(const std::string &name);

// Full path of a program on PATH (run_command does not search PATH); the
// name itself when it is on none.
std::string program_path(const std::string &prog);

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &data);
