/*
 * Parses the command line into process-wide settings and streams, then runs one conversion through
 * them. get_args resets every setting to its default, closes streams an earlier in-process run
 * left open, opens the DVI file and the optional output file, and sets flags from the options.
 * start must come after get_args, because it checks and buffers whichever output_file was chosen.
 * wordsift_run calls get_args, start, load_data_file and dvi_read in that order, then flushes and
 * closes the streams.
 */
#include "args.h"

#include "cascade.h"
#include "diag.h"
#include "dvi.h"
#include "exit.h"
#include "fonts.h"
#include "loader.h"
#include "output.h"
#include "spacing.h"

#include "paths.h"

#include <cstdlib>
#include <cstring>
#include <csignal>
#include <getopt.h>
#include <unistd.h>

char verbose;
char page_numbers;
char letters_only;
char omit_unprintable;
char debugging;
char logo = 1;
const char *conversion_name = "DEFAULT";
const char *output_name = "DEFAULT";
// Holds the -d name; get_args refuses any name that would not fit with its terminating NUL.
char dat_fname[converter_name_size] = "plain";
double word_space_adjust = 1.0;
// These defaults are repeated in get_args, which resets them on every run; the two places must
// agree.
double vert_space_adjust = 0.9;

std::FILE *dvi_file;
std::FILE *output_file = stdout;
int console;
int column;

static const struct option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"conversion-table", required_argument, nullptr, 'c'},
    {"parameter-file", required_argument, nullptr, 'd'},
    {"letters-only", no_argument, nullptr, 'l'},
    {"page-number", no_argument, nullptr, 'n'},
    {"output-table", required_argument, nullptr, 'o'},
    {"quiet", no_argument, nullptr, 'q'},
    {"omit-unprintable", no_argument, nullptr, 'u'},
    {"verbose", no_argument, nullptr, 'v'},
    {"word-space", required_argument, nullptr, 'w'},
    {"vert-space", required_argument, nullptr, 'y'},
    {"debugging", no_argument, nullptr, 'D'},
    {nullptr, 0, nullptr, 0},
};

// A factor of -w or -y: a whole number text between 0.01 and 10, bounds
// included. The test is written so that a NaN is refused too.
static double get_factor(const char *text)
{
    char *end;
    double value = std::strtod(text, &end);
    if (*end != '\0' || !(value >= 0.01 && value <= 10.0))
        usage();
    return value;
}

// Streams a previous in-process run left open when it ended early.
static void close_streams()
{
    if (dvi_file)
        std::fclose(dvi_file);
    dvi_file = nullptr;
    if (output_file && output_file != stdout)
        std::fclose(output_file);
    output_file = stdout;
}

void get_args(int argc, char **argv)
{
    close_streams();
    // Each call starts from the defaults, so a second run in the same process does not inherit
    // flags from the first.
    verbose = page_numbers = letters_only = omit_unprintable = debugging = 0;
    logo = 1;
    conversion_name = "DEFAULT";
    output_name = "DEFAULT";
    std::strcpy(dat_fname, "plain");
    word_space_adjust = 1.0;
    vert_space_adjust = 0.9;

    // With GNU getopt, setting optind to 0 restarts its scanning from scratch, which a second
    // get_args in one process needs. With opterr at 0, getopt prints nothing, and the default case
    // reports the unknown option itself from optopt.
    optind = 0;
    opterr = 0;
    int quit = 0;
    int c;
    // Once -V sets quit, the loop ends after the next getopt call, so options after -V are not
    // acted on.
    while ((c = getopt_long(argc, argv, "Vhc:d:lno:quvw:y:", long_options, nullptr)) != -1 && !quit) {
        switch (c) {
        case 'h':
            usage();
        case 'V':
            // Forces the banner even if -q came earlier: "-q -V" still prints it before exiting.
            logo = 1;
            quit = 1;
            break;
        case 'c':
            conversion_name = optarg;
            break;
        case 'd':
            if (std::strlen(optarg) >= sizeof dat_fname)
                error(2, "Parameter file name is too long");
            std::strcpy(dat_fname, optarg);
            break;
        case 'l':
            letters_only = 1;
            break;
        case 'n':
            page_numbers = 1;
            break;
        case 'o':
            output_name = optarg;
            break;
        case 'q':
            logo = 0;
            break;
        case 'u':
            omit_unprintable = 1;
            break;
        case 'v':
            verbose = 1;
            break;
        case 'w':
            word_space_adjust = get_factor(optarg);
            break;
        case 'y':
            vert_space_adjust = get_factor(optarg);
            break;
        case 'D':
            debugging = 1;
            break;
        default:
            std::fprintf(stderr, "Unknown option -%c\n", optopt);
            usage();
        }
    }
    if (logo)
        banner();
    if (quit)
        exit_program(0);
    // The remaining arguments are the DVI file, then an optional output file; zero or three or
    // more print the usage.
    int rest = argc - optind;
    if (rest < 1 || rest > 2)
        usage();

    char name[converter_name_size];
    if (std::strlen(argv[optind]) >= sizeof name) {
        std::fputs("dvi file name is too long!\n", stderr);
        exit_program(2);
    }
    std::strcpy(name, argv[optind]);
    fndefext(name, "dvi", sizeof name);
    dvi_file = std::fopen(name, "rb");
    if (!dvi_file)
        error(2, "Cannot open input file `%s'", name);
    if (rest == 2) {
        output_file = std::fopen(argv[optind + 1], "w");
        if (!output_file) {
            // Puts stdout back before reporting, so close_streams and later runs never find
            // output_file null.
            output_file = stdout;
            error(2, "Cannot open output file `%s'", argv[optind + 1]);
        }
    }
}

void start(const char *progname)
{
    fonts_reset();
    spacing_reset();
    // Decided only now, because get_args may have replaced stdout with a file.
    console = isatty(fileno(output_file));
    output_reset();
    column = 0;

    path_init(progname);
    // A reader that goes away must show up as a failed write, reported like
    // any other, not end the run without a word.
    std::signal(SIGPIPE, SIG_IGN);
    // The C library takes the size only together with a buffer, so the
    // stream gets one of ours. The standard output is given its buffer
    // only once per process.
    static char output_buffer[16384];
    static bool stdout_buffered = false;
    if (output_file != stdout || !stdout_buffered) {
        std::setvbuf(output_file, output_buffer, _IOFBF, sizeof output_buffer);
        if (output_file == stdout)
            stdout_buffered = true;
    }
}

int wordsift_run(int argc, char **argv)
{
    get_args(argc, argv);
    start(argv[0]);
    load_data_file();
    dvi_read();
    // A verbose run can leave stderr mid-line, as column records, so the line is ended before
    // returning.
    if (verbose && column != 0) {
        std::fputc('\n', stderr);
        column = 0;
    }
    std::fclose(dvi_file);
    dvi_file = nullptr;
    // The full buffer can hold a failed write until this flush, and ferror catches writes that
    // failed earlier.
    if (std::fflush(output_file) != 0 || std::ferror(output_file))
        output_error();
    if (output_file != stdout)
        std::fclose(output_file);
    output_file = stdout;
    return 0;
}
