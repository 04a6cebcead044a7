#include "fuzz_support.h"

#include "args.h"
#include "exit.h"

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
