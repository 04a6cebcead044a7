// Command line, settings, streams and the run sequence of the converter.
#pragma once

#include "fname.h"

#include <cstdio>

// Settings (given their defaults by get_args).
extern char verbose;
extern char page_numbers;
extern char letters_only;
extern char omit_unprintable;
extern char debugging;
extern char logo;
extern const char *conversion_name;
extern const char *output_name;
extern char dat_fname[converter_name_size];
extern double word_space_adjust;
extern double vert_space_adjust;

// Streams and display state.
extern std::FILE *dvi_file;
extern std::FILE *output_file;
extern int console;
extern int column;

void get_args(int argc, char **argv);
void start(const char *progname);

// The whole run: command line, set-up, parameter file, DVI file, closing.
// Returns 0; every failure ends through exit_program.
int wordsift_run(int argc, char **argv);
