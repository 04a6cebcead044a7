// The run sequence of the compiler, shared by the program and by in-process
// callers (tests, fuzz targets).
#pragma once

#include <string>

// Empties the include stack and the string pool and enters the reserved
// strings; also drops whatever an earlier run in this process left behind.
void start();

// Steps 2 to 6 of a run: start, start_parse, "Parsing..." with -v, parse of
// inp_fname and compute into out_file.
void compile();

// Compiles the parameter text src (read as the main file "-"; includes are
// read from the file system) and returns the binary parameter file. Fatal
// errors end the run through exit_program as in the program; the state is
// reset by the next call.
std::string compile_memory(const std::string &src);

// Flushes and closes out_file; a failure ends the run with exit code 2.
void finish_output();
