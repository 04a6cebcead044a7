#include "fuzz_support.h"

#include "args.h"
#include "exit.h"
#include "memo.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

void converter_environment()
{
    // TFM files only from the fixtures, found the same way on every
    // machine; a missing one is never made by the font generator.
    setenv("TFMFONTS", fixture_path("fonts").c_str(), 1);
    setenv("MKTEXTFM", "0", 1);
    // No default parameter file from elsewhere: every run names its own.
    setenv("ZELMARDIR", fixture_path("").c_str(), 1);
}

int run_converter(const std::vector<std::string> &args)
{
    // kpathsea locates its configuration from the program's own path.
    static std::string self;
    if (self.empty()) {
        char buf[4096];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        self = n > 0 ? std::string(buf, std::size_t(n)) : "wordsift";
    }
    std::vector<std::string> words = {self};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int rc;
    try {
        rc = wordsift_run(int(words.size()), argv.data());
    } catch (const program_exit &e) {
        rc = e.rc;
    }
    // A run that ends early leaves its open files (DVI, output, parameter
    // and TFM file) to the next run, which closes them first. So the number
    // of open files may move by those four above what it was after the
    // first run (which let kpathsea set itself up), but never grow beyond.
    static int baseline = -1;
    int files = open_files();
    if (baseline < 0)
        baseline = files;
    else if (files > baseline + 4)
        finding("conversions leave files open: %d open, %d after the first run", files, baseline);
    return rc;
}

int run_converter_both_ways(const std::vector<std::string> &args)
{
    int rcs[2];
    std::string outputs[2];
    for (int learning = 0; learning < 2; learning++) {
        std::string path = scratch_file(learning ? "learnt.txt" : "levels.txt", "");
        std::vector<std::string> with_output = args;
        with_output.push_back(path);
        cascade_learning = learning != 0;
        rcs[learning] = run_converter(with_output);
        cascade_learning = true;
        outputs[learning] = read_bytes(path);
    }
    if (rcs[0] != rcs[1])
        finding("learnt cascade steps change the exit code: %d without, %d with", rcs[0], rcs[1]);
    if (outputs[0] != outputs[1])
        finding("learnt cascade steps change the output (%zu bytes without, %zu with)", outputs[0].size(),
                outputs[1].size());
    return rcs[1];
}
