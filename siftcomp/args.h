// Command line and the switches of a run.
#pragma once

#include "fname.h"

#include <cstddef>
#include <cstdio>

namespace siftcomp {

extern char inp_fname[sift::compiler_name_size];
extern char out_fname[sift::compiler_name_size];
extern std::FILE *out_file;    // the binary parameter file
extern std::FILE *list_file;   // where -D lists the automata
extern int logo;
extern int verbose;
extern char debugging;

// Reads the options and operands, prints the banner, derives the output
// name and creates the output file. -V ends the run here with exit code 0
// and nothing more to report.
void get_args(int argc, char **argv);

// Bounded copy: at most size-1 characters, the rest of dst zero-filled.
void strmov(char *dst, const char *src, std::size_t size);

} // namespace siftcomp
