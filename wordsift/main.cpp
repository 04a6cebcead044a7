// wordsift: converts a DVI file into text. The command line, the streams and
// the order of the steps; the conversion itself is the library's.
#include "conversion.h"
#include "errors.h"
#include "file_search.h"
#include "file_sink.h"
#include "fname.h"
#include "parameter_file.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace wordsift;

void banner()
{
    std::fputs("wordsift 1.0c \n", stderr);
    std::fputs("kpathsea version 3.3.1\n", stderr);
    std::fputs("converts dvi files into readable text files\n", stderr);
    std::fputs("\n", stderr);
}

// The usage text; the run ends with exit code 1.
[[noreturn]] void usage()
{
    static const char *const lines[] = {
        "\nUsage: wordsift [<options>] <dvi_file> [<output_file>]\n",
        "\nOptions:\n",
        "  -h, --help                        Give this help\n",
        "  -V, --version                     Display version number\n",
        "  -c NAME, --conversion-table=NAME  Use conversion table <NAME>, \n",
        "                                    default is <DEFAULT>\n",
        "  -d FILE, --parameter-file=FILE    Name of parameter file, default is plain.wst\n",
        "  -l, --letters-only                Letters only\n",
        "  -n, --page-number                 Insert page number at start of each line\n",
        "  -o NAME, --output-table=NAME      Use output table <NAME>, default is <DEFAULT>\n",
        "  -q, --quiet                       Don't display logo\n",
        "  -u, --omit-unprintable            Suppress output of names of unprintable characters\n",
        "  -v  --verbose                     Be verbose: display page numbers\n",
        "  -w FACTOR, --word-space=FACTOR    Set factor for word space, default is 1.0\n",
        "  -y FACTOR, --vert-space=FACTOR    Set factor for vertical space, default is 0.9\n",
        "\nExample: wordsift myfile.dvi\n",
    };
    banner();
    for (const char *line : lines)
        std::fputs(line, stderr);
    throw sift::fatal_error(1, "usage", "");
}

// The command line as a plain record.
struct command_line {
    conversion_options options;
    std::string parameter_file = "plain";   // -d
    bool logo = true;                       // off with -q
    bool debugging = false;                 // --debugging: the number of cascade levels at the end
    bool version = false;                   // -V: the banner only
    std::string dvi_name;                   // with the extension .dvi
    std::string output_name;                // empty: standard output
};

const struct option long_options[] = {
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
double get_factor(const char *text)
{
    char *end;
    double value = std::strtod(text, &end);
    if (*end != '\0' || !(value >= 0.01 && value <= 10.0))
        usage();
    return value;
}

command_line get_args(int argc, char **argv)
{
    command_line cl;
    conversion_options &o = cl.options;
    optind = 0;
    opterr = 0;
    bool quit = false;
    int c;
    // The quit test comes after getopt_long, as it always has: the option
    // after -V is still read (and an unknown one still refused).
    while ((c = getopt_long(argc, argv, "Vhc:d:lno:quvw:y:", long_options, nullptr)) != -1 && !quit) {
        switch (c) {
        case 'h':
            usage();
        case 'V':
            cl.logo = true;
            quit = true;
            break;
        case 'c':
            o.conversion_name = optarg;
            break;
        case 'd':
            if (std::strlen(optarg) >= sift::converter_name_size)
                fail(2, "Parameter file name is too long");
            cl.parameter_file = optarg;
            break;
        case 'l':
            o.letters_only = true;
            break;
        case 'n':
            o.page_numbers = true;
            break;
        case 'o':
            o.output_name = optarg;
            break;
        case 'q':
            cl.logo = false;
            break;
        case 'u':
            o.omit_unprintable = true;
            break;
        case 'v':
            o.verbose = true;
            break;
        case 'w':
            o.word_space_adjust = get_factor(optarg);
            break;
        case 'y':
            o.vert_space_adjust = get_factor(optarg);
            break;
        case 'D':
            cl.debugging = true;
            break;
        default:
            std::fprintf(stderr, "Unknown option -%c\n", optopt);
            usage();
        }
    }
    if (cl.logo)
        banner();
    if (quit) {
        cl.version = true;
        return cl;
    }
    int rest = argc - optind;
    if (rest < 1 || rest > 2)
        usage();

    char name[sift::converter_name_size];
    if (std::strlen(argv[optind]) >= sizeof name)
        throw sift::plain_error(2, "dvi file name is too long!");
    std::strcpy(name, argv[optind]);
    sift::fndefext(name, "dvi", sizeof name);
    cl.dvi_name = name;
    if (rest == 2)
        cl.output_name = argv[optind + 1];
    return cl;
}

// Warnings and page numbers on standard error. Page numbers fill lines of
// up to 79 columns.
class stderr_reporter : public reporter {
public:
    void warning(const std::string &message) override
    {
        std::fflush(stdout);
        sift::write_report(warning_report(message));
    }
    void page_started(const std::string &number) override
    {
        int len = int(number.size());
        if (column_ != 0) {
            if (column_ + len + 3 > 79) {
                std::fputc('\n', stderr);
                column_ = 0;
            } else {
                std::fputc(' ', stderr);
                column_++;
            }
        }
        std::fprintf(stderr, "[%s]", number.c_str());
        column_ += len + 2;
    }
    // Ends the line of page numbers.
    void end_pages()
    {
        if (column_ != 0)
            std::fputc('\n', stderr);
        column_ = 0;
    }

private:
    int column_ = 0;
};

// The output operand must not destroy an input: refused when it names the
// DVI file being read (by any path), or an existing file that is a DVI file
// (one typed as a second input, or a glob such as *.dvi that expanded to
// two files).
void refuse_to_overwrite_input(int dvi, const std::string &output)
{
    struct stat in, out;
    if (stat(output.c_str(), &out) != 0)
        return;   // a new file
    if (fstat(dvi, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        fail(2, "Output file `" + output + "' is the input file; it is not overwritten");
    if (!S_ISREG(out.st_mode))
        return;
    unsigned char id[2] = {0, 0};
    std::FILE *f = std::fopen(output.c_str(), "rb");
    std::size_t got = f ? std::fread(id, 1, 2, f) : 0;
    if (f)
        std::fclose(f);
    if (got == 2 && id[0] == 247 && id[1] == 2)
        fail(2, "Output file `" + output + "' is a DVI file; it is not overwritten");
}

// Files opened for the run, closed however it ends.
struct open_files {
    int dvi = -1;
    std::FILE *output = nullptr;
    ~open_files()
    {
        if (dvi >= 0)
            close(dvi);
        if (output)
            std::fclose(output);
    }
};

} // namespace

int main(int argc, char **argv)
{
    open_files files;
    std::FILE *out = stdout;
    stderr_reporter report;
    std::unique_ptr<file_search> search;
    std::unique_ptr<file_sink> sink;
    std::unique_ptr<conversion> doc;
    // Text converted before a failure is handed over before the report.
    auto hand_over_text = [&] {
        if (doc)
            doc->finish();
        std::fflush(stdout);
    };
    return sift::run_program(
        [&] {
            command_line cl = get_args(argc, argv);
            if (cl.version)
                return 0;
            files.dvi = open(cl.dvi_name.c_str(), O_RDONLY);
            if (files.dvi < 0)
                fail(2, "Cannot open input file `" + cl.dvi_name + "'");
            if (!cl.output_name.empty()) {
                refuse_to_overwrite_input(files.dvi, cl.output_name);
                files.output = std::fopen(cl.output_name.c_str(), "w");
                if (!files.output)
                    fail(2, "Cannot open output file `" + cl.output_name + "'");
                out = files.output;
            }
            cl.options.line_flush = isatty(fileno(out)) != 0;
            search.reset(new file_search(argv[0]));
            // A reader that goes away must show up as a failed write,
            // reported like any other, not end the run without a word.
            std::signal(SIGPIPE, SIG_IGN);
            auto tables = load_parameter_file(*search, cl.parameter_file, std::getenv("ZELMARDIR"),
                                              cl.options.output_name, cl.options.conversion_name);
            sink.reset(new file_sink(out));
            doc.reset(new conversion(tables, cl.options, *search, *sink, report));
            fd_source dvi(files.dvi);
            doc->run(dvi);
            unsigned levels = doc->levels();
            if (cl.options.verbose)
                report.end_pages();
            doc->finish();
            doc.reset();
            if (cl.debugging)
                std::printf("%u automatons\n", levels);
            if (std::fflush(out) != 0 || std::ferror(out))
                output_error();
            return 0;
        },
        sift::fatal_error(4, "Out of memory", error_report("Out of memory")), hand_over_text);
}
