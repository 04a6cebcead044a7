// The run sequence of the compiler, shared by the program and by in-process
// callers (tests, fuzz targets).
#pragma once

#include <string>

namespace siftcomp {

// Empties the include stack and the string pool and enters the reserved
// strings; also drops whatever an earlier run in this process left behind.
void start();

// Steps 2 to 6 of a run: start, start_parse, "Parsing..." with -v, parse of
// inp_fname and compute into out_file.
void compile();

// Compiles the parameter text src (read as the main file "-"; includes are
// read from the file system) and returns the binary parameter file. A fatal
// error throws sift::fatal_error as in the program; the state is reset by the
// next call. When the run ends in an error and written is not null, *written
// receives what had been written up to then (the file the program would
// leave behind).
std::string compile_memory(const std::string &src, std::string *written = nullptr);

// Flushes and closes out_file; a failure ends the run with exit code 2.
void finish_output();

// After a fatal error: closes out_file, if it is open, without looking at
// the outcome. The file keeps what was written up to the error.
void abandon_output();

} // namespace siftcomp
