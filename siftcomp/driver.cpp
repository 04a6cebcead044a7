/*
 * Runs the compiler's steps in order and closes the output file, either checking the result or
 * after an error. compile_memory runs the same steps with the input read from a string and the
 * output collected in memory.
 */
#include "driver.h"

#include "args.h"
#include "dfa.h"
#include "diag.h"
#include "parser.h"
#include "reader.h"
#include "strpool.h"
#include "writer.h"

#include <cstdio>
#include <cstring>

namespace siftcomp {

void start()
{
    reset_input();
    reset_dfa();
    start_pool();
}

void compile()
{
    start();
    start_parse();
    if (verbose > 0)
        std::fputs("Parsing...\n", stderr);
    parse(inp_fname);
    compute();
}

std::string compile_memory(const std::string &src, std::string *written)
{
    std::string bytes;
    // The text is copied so that fmemopen gets a buffer of its own; it stays alive until end_input
    // or reset_input closes the stream.
    std::string text = src;
    std::FILE *in = fmemopen(&text[0], text.size(), "r");
    if (!in)
        out_of_mem();
    std::FILE *saved_input = std_input;
    std_input = in;
    out_mem = &bytes;
    strmov(inp_fname, "-", sizeof inp_fname);
    std::strcpy(out_fname, "(memory)");
    try {
        compile();
    } catch (...) {
        // After an error the include stack still holds open streams, among them the one over text,
        // and they must be closed before text goes away.
        reset_input();
        std_input = saved_input;
        out_mem = nullptr;
        if (written)
            *written = bytes;
        throw;
    }
    std_input = saved_input;
    out_mem = nullptr;
    return bytes;
}

void finish_output()
{
    if (!out_file)
        return;
    bool failed = std::fflush(out_file) != 0 || std::ferror(out_file);
    failed = std::fclose(out_file) != 0 || failed;
    // Cleared before the error is raised, so abandon_output does not close the file a second time.
    out_file = nullptr;
    if (failed)
        error(2, "Cannot write to output file `%s'", out_fname);
}

void abandon_output()
{
    if (!out_file)
        return;
    std::fclose(out_file);
    out_file = nullptr;
}

} // namespace siftcomp
