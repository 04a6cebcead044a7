// What the fuzz entries share: fixture paths, a scratch folder of the
// process, in-process runs of the two programs and the report of a finding
// that no sanitizer sees.
#pragma once

#include <string>
#include <vector>

// A file or folder under fuzz/fixtures.
std::string fixture_path(const std::string &name);

// Parameter text reads its includes relative to the working directory: the
// entries that compile text work in the fixture folder of include files, so
// that the include statement is fuzzed as well.
void enter_include_fixtures();

// Whether parameter text could include a file outside that folder (it
// names include and holds a slash); such inputs are skipped.
bool may_include_elsewhere(const std::string &text);

// The contents of a file (a finding if it cannot be read).
std::string read_bytes(const std::string &path);

// The contents of a file under fuzz/fixtures.
std::string read_fixture(const std::string &name);

// Writes bytes to the file name in a scratch folder of this process (in
// /dev/shm when it exists) and returns the file's path.
std::string scratch_file(const std::string &name, const std::string &bytes);

// Compiles parameter text in process. Returns 0 and the binary parameter
// file in bytes, or the exit code of the fatal error, whose text for standard
// error goes to *report when report is not null; a failed compile must leave
// nothing written behind (else a finding).
int compile_text(const std::string &text, std::string &bytes, std::string *report = nullptr);

// Sets the environment of in-process converter runs: TFM files come only
// from fuzz/fixtures/fonts and are never generated.
void converter_environment();

// What a converter run in process is asked for besides its files.
struct converter_flags {
    bool letters_only = false;   // -l
    bool page_numbers = false;   // -n
    std::string output_name = "DEFAULT";
    std::string conversion_name = "DEFAULT";
};

// Converts the DVI file dvi with the parameter file table in process, as
// the program would, and returns its exit code (the text in *text when
// given).
int run_converter(const std::string &table, const std::string &dvi, const converter_flags &flags,
                  std::string *text = nullptr);

// Converts twice: once as the program does, once with every symbol going
// through the cascade's levels (no learnt steps, no remembered runs). The
// two must end with the same exit code and the same text, else a finding.
// Returns the exit code.
int run_converter_both_ways(const std::string &table, const std::string &dvi, const converter_flags &flags);

// Number of open file descriptors of the process: a run in process must
// close every file it opened, or a long fuzzing run ends in failures to open.
int open_files();

// Stops the run with a message on standard error (abort, so that libFuzzer
// keeps the input).
[[noreturn]] void finding(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
