/*
 * Parses the compiler's command line into globals. Options set logo, verbose and debugging, the
 * operands fill inp_fname and out_fname, and the output file is opened into out_file. Names are
 * copied with strmov into fixed buffers, and a refused command line throws fatal_error.
 */
#include "args.h"

#include "diag.h"

#include <cstring>
#include <getopt.h>
#include <unistd.h>

namespace siftcomp {

char inp_fname[sift::compiler_name_size];
char out_fname[sift::compiler_name_size];
std::FILE *out_file;
std::FILE *list_file = stdout;
int logo = 1;
int verbose = 0;
char debugging = 0;

static const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

// Room for a name and ".wst" within the compiler's name buffer.
static constexpr std::size_t out_name_take = sift::compiler_name_size - 4;

// Copies at most size - 1 characters and fills the rest of the size bytes with NULs, so size 4 and
// "abcdef" give "abc".
void strmov(char *dst, const char *src, std::size_t size)
{
    if (size == 0)
        return;
    std::size_t i = 0;
    for (; i < size - 1 && src[i]; i++)
        dst[i] = src[i];
    for (; i < size; i++)
        dst[i] = '\0';
}

// An option getopt_long does not know: its line, then the usage text.
[[noreturn]] static void unknown_option(int c)
{
    // Only the report gets the extra line; the error's exit code and message are kept.
    sift::fatal_error e = usage_error();
    e.report.insert(0, sift::format("Unknown option -%c\n", c));
    throw e;
}

void get_args(int argc, char **argv)
{
    int option_index = 0;
    int quit = 0;
    int c;
    // opterr = 0 keeps getopt silent so unknown options are reported here; optind = 0 makes
    // glibc's getopt start over, as a repeated in-process call needs.
    opterr = 0;
    optind = 0;
    while ((c = getopt_long(argc, argv, "VhqDqv", long_options, &option_index)) != -1 && !quit) {
        switch (c) {
        case 'D':
            debugging = 1;
            break;
        case 'V':
            logo = 1;
            quit = 1;
            break;
        case 'h':
            usage();
        case 'q':
            logo = 0;
            break;
        case 'v':
            verbose++;
            break;
        default:
            unknown_option(optopt);
        }
    }
    if (logo)
        banner();
    // -V ends the run with exit code 0 after the banner, writing nothing to standard error.
    if (quit)
        throw sift::fatal_error(0, "", "");
    int operands = argc - optind;
    if (operands < 1 || operands > 2)
        usage();

    strmov(inp_fname, argv[optind], sift::compiler_name_size);
    // The name "-" skips the readability check.
    if (std::strcmp(inp_fname, "-") != 0 && access(inp_fname, R_OK) != 0)
        error(2, "Cannot open input file `%s'", inp_fname);

    if (operands == 2) {
        // At most 256 characters are kept, so ".wst" still fits the 261-byte buffer in fndefext.
        strmov(out_fname, argv[optind + 1], out_name_take);
    } else {
        strmov(out_fname, inp_fname, out_name_take);
        // "paper.par" becomes "paper" here and "paper.wst" below; an input of "-" stays "-" and is
        // refused next.
        sift::fnremext(out_fname);
    }
    if (std::strcmp(out_fname, "-") == 0)
        error(1, "Output file name is missing");
    sift::fndefext(out_fname, "wst", sift::compiler_name_size);

    out_file = std::fopen(out_fname, "wb");
    if (!out_file)
        error(2, "Cannot open output file `%s'", out_fname);
    list_file = stdout;
}

} // namespace siftcomp
