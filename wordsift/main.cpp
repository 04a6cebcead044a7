// wordsift: converts a DVI file into text. The command line, the streams and
// the order of the steps; the conversion itself is the library's.
#include "batch.h"
#include "conversion.h"
#include "errors.h"
#include "file_search.h"
#include "file_sink.h"
#include "fname.h"
#include "line_output.h"
#include "line_words.h"
#include "parameter_file.h"
#include "spell_check.h"
#include "synctex_lines.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>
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
    // Batch mode: every operand is an input.
    bool batch = false;                     // --batch
    bool json = false;                      // --json: one JSON object per document on standard output
                                            // (without --batch: one per typeset line)
    std::string output_dir;                 // --output-dir: DIR/NAME.txt per document
    batch_settings batch_run;               // -j, --timeout
    bool batch_option_given = false;        // one of the options above, which need --batch
    std::vector<std::string> inputs;        // operands of --batch ("-": names from standard input)
    // Where text stands (not with --batch): -s, -P, --spell[=PROGRAM] and
    // --lang; json and page numbers are set from the options above.
    line_output_options written;
    bool lang_given = false;
    // Whether the text goes through typeset lines (line_writer) rather than
    // straight to the output file.
    bool by_lines() const { return written.source_lines || written.physical_pages || json || written.spell; }
    bool spacing_given = false;             // --spacing; else classic, or adaptive with --batch, --json, --spell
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
    {"batch", no_argument, nullptr, 'B'},
    {"json", no_argument, nullptr, 'J'},
    {"output-dir", required_argument, nullptr, 'O'},
    {"timeout", required_argument, nullptr, 'T'},
    {"jobs", required_argument, nullptr, 'j'},
    {"spacing", required_argument, nullptr, 'A'},
    {"source-lines", no_argument, nullptr, 's'},
    {"physical-pages", no_argument, nullptr, 'P'},
    {"spell", optional_argument, nullptr, 'S'},
    {"lang", required_argument, nullptr, 'L'},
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
    cl.batch_run.jobs = std::max(1u, std::thread::hardware_concurrency());
    conversion_options &o = cl.options;
    optind = 0;
    opterr = 0;
    bool quit = false;
    int c;
    // The quit test comes after getopt_long, as it always has: the option
    // after -V is still read (and an unknown one still refused).
    while ((c = getopt_long(argc, argv, "Vhc:d:j:lno:Pqsuvw:y:", long_options, nullptr)) != -1 && !quit) {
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
        case 'B':
            cl.batch = true;
            break;
        case 'J':
            cl.json = true;
            break;
        case 's':
            cl.written.source_lines = true;
            break;
        case 'P':
            cl.written.physical_pages = true;
            break;
        case 'S': {
            cl.written.spell = true;
            if (optarg) {
                std::string program = optarg;
                std::string base = program.substr(program.rfind('/') + 1);
                if (base != "hunspell" && base != "aspell")
                    fail(1, "Unknown spell checker `" + program + "' (hunspell or aspell)");
                cl.written.spelling.program = program;
            }
            break;
        }
        case 'L':
            cl.written.spelling.language = optarg;
            cl.lang_given = true;
            break;
        case 'O':
            cl.output_dir = optarg;
            cl.batch_option_given = true;
            break;
        case 'T': {
            char *end;
            double seconds = std::strtod(optarg, &end);
            if (*end != '\0' || !(seconds > 0 && seconds < 1e9))
                fail(1, std::string("Invalid time limit `") + optarg + "'");
            cl.batch_run.timeout = seconds;
            cl.batch_option_given = true;
            break;
        }
        case 'A':
            if (std::strcmp(optarg, "adaptive") == 0)
                o.spacing = spacing_mode::adaptive;
            else if (std::strcmp(optarg, "classic") == 0)
                o.spacing = spacing_mode::classic;
            else
                fail(1, std::string("Invalid spacing `") + optarg + "' (adaptive or classic)");
            cl.spacing_given = true;
            break;
        case 'j': {
            char *end;
            long jobs = std::strtol(optarg, &end, 10);
            if (*end != '\0' || jobs < 1 || jobs > 1024)
                fail(1, std::string("Invalid number of jobs `") + optarg + "'");
            cl.batch_run.jobs = unsigned(jobs);
            cl.batch_option_given = true;
            break;
        }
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
    if (cl.lang_given && !cl.written.spell)
        fail(1, "--lang needs --spell");
    if (cl.batch && (cl.written.source_lines || cl.written.physical_pages || cl.written.spell))
        fail(1, "-s, -P and --spell do not go with --batch");
    if (cl.written.spell && cl.written.spelling.language.empty())
        cl.written.spelling.language = locale_language();
    if (cl.batch) {
        if (rest < 1)
            usage();
        if (!cl.json && cl.output_dir.empty())
            fail(1, "--batch needs --json or --output-dir");
        if (!cl.spacing_given)
            o.spacing = spacing_mode::adaptive;
        cl.batch_run.options = o;
        for (int i = optind; i < argc; i++)
            cl.inputs.push_back(argv[i]);
        return cl;
    }
    if (cl.batch_option_given)
        fail(1, "--output-dir, --timeout and --jobs need --batch");
    if ((cl.json || cl.written.spell) && !cl.spacing_given)
        o.spacing = spacing_mode::adaptive;
    if (rest < 1 || rest > 2)
        usage();

    cl.dvi_name = dvi_file_name(argv[optind]);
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
    // With -v, on a line of its own.
    void font_without_encoding(const std::string &name) override
    {
        if (!verbose)
            return;
        std::fflush(stdout);
        end_pages();
        std::fprintf(stderr, "%s\n", unencoded_font_report(name).c_str());
    }
    // Ends the line of page numbers.
    void end_pages()
    {
        if (column_ != 0)
            std::fputc('\n', stderr);
        column_ = 0;
    }

    bool verbose = false;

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

// The inputs of --batch: the operands, and for "-" the lines of standard
// input.
std::vector<std::string> batch_inputs(const std::vector<std::string> &operands)
{
    std::vector<std::string> names;
    for (const std::string &operand : operands) {
        if (operand != "-") {
            names.push_back(operand);
            continue;
        }
        std::string line;
        int c;
        while ((c = std::getchar()) != EOF) {
            if (c != '\n') {
                line.push_back(char(c));
                continue;
            }
            if (!line.empty())
                names.push_back(line);
            line.clear();
        }
        if (!line.empty())
            names.push_back(line);
    }
    return names;
}

// The name of a document's text file in --output-dir: the last component
// of its DVI name, without the extension, and .txt.
std::string text_file_name(const std::string &dir, const std::string &input)
{
    std::vector<char> name(input.begin(), input.end());
    name.push_back('\0');
    sift::fnremext(name.data());
    std::string base = name.data();
    std::size_t slash = base.rfind('/');
    return dir + "/" + base.substr(slash == std::string::npos ? 0 : slash + 1) + ".txt";
}

// Documents done of all, rate, failures and time left, on one line of a
// terminal, rewritten in place.
class progress_line {
public:
    explicit progress_line(std::size_t total) : total_(total), start_(std::chrono::steady_clock::now())
    {
        shown_ = isatty(fileno(stderr)) != 0;
    }
    void update(std::size_t done, std::size_t failed)
    {
        if (!shown_)
            return;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        double rate = seconds > 0 ? double(done) / seconds : 0;
        double left = rate > 0 ? double(total_ - done) / rate : 0;
        std::fprintf(stderr, "\r%zu of %zu documents, %.1f/s, %zu failed, %.0f s left   ", done, total_, rate, failed,
                     left);
        std::fflush(stderr);
    }
    void end()
    {
        if (shown_)
            std::fputs("\r\033[K", stderr);
    }

private:
    std::size_t total_;
    std::chrono::steady_clock::time_point start_;
    bool shown_;
};

// --batch: converts every input and reports each as the command line asks.
// Returns 0 when every document was converted, batch_failed_code otherwise.
constexpr int batch_failed_code = 8;

int run_batch_mode(const command_line &cl, file_search &search, std::shared_ptr<const parameter_tables> tables)
{
    std::vector<std::string> names = batch_inputs(cl.inputs);
    if (!cl.output_dir.empty()) {
        struct stat st;
        if (stat(cl.output_dir.c_str(), &st) != 0 && mkdir(cl.output_dir.c_str(), 0777) != 0)
            fail(2, "Cannot make output folder `" + cl.output_dir + "'");
    }
    std::size_t converted = 0, failed = 0;
    std::map<int, std::size_t> by_code;
    std::set<std::string> written;
    progress_line progress(names.size());
    run_batch(names, cl.batch_run, std::move(tables), search,
              [&](std::size_t, const std::string &name, document_text &d) {
                  std::string text_file;
                  if (d.rc == 0 && !cl.output_dir.empty()) {
                      text_file = text_file_name(cl.output_dir, name);
                      if (!written.insert(text_file).second) {
                          d.rc = 2;
                          d.error = "Output file `" + text_file + "' is written for an earlier input";
                      } else {
                          std::FILE *f = std::fopen(text_file.c_str(), "wb");
                          bool ok = f && std::fwrite(d.text.data(), 1, d.text.size(), f) == d.text.size();
                          ok = f && std::fclose(f) == 0 && ok;
                          if (!ok) {
                              d.rc = 2;
                              d.error = "Cannot write output file `" + text_file + "'";
                          }
                      }
                  }
                  if (d.rc == 0)
                      converted++;
                  else
                      by_code[d.rc]++, failed++;
                  if (cl.json) {
                      nlohmann::ordered_json record;
                      record["file"] = name;
                      record["status"] = d.rc == 0 ? "ok" : "failed";
                      if (d.rc != 0) {
                          record["exit_code"] = d.rc;
                          record["error"] = d.error;
                      }
                      record["pages"] = d.pages;
                      record["warnings"] = d.warnings;
                      record["fonts_without_encoding"] = d.fonts_without_encoding;
                      if (!text_file.empty())
                          record["output"] = text_file;
                      else
                          record["text"] = d.text;
                      std::string line =
                          record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
                      if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0)
                          output_error();
                  } else {
                      for (const std::string &w : d.warnings)
                          std::fprintf(stderr, "wordsift: %s: Warning: %s\n", name.c_str(), w.c_str());
                      if (cl.options.verbose)
                          for (const std::string &f : d.fonts_without_encoding)
                              std::fprintf(stderr, "wordsift: %s: %s\n", name.c_str(), unencoded_font_report(f).c_str());
                      if (d.rc != 0)
                          std::fprintf(stderr, "wordsift: %s: %s (exit code %d)\n", name.c_str(), d.error.c_str(), d.rc);
                  }
                  progress.update(converted + failed, failed);
              });
    progress.end();
    std::string summary = sift::format("wordsift: %zu converted, %zu failed", converted, failed);
    const char *sep = " (";
    for (const auto &code : by_code) {
        summary += sift::format("%sexit code %d: %zu", sep, code.first, code.second);
        sep = ", ";
    }
    if (!by_code.empty())
        summary += ")";
    std::fprintf(stderr, "%s\n", summary.c_str());
    return failed ? batch_failed_code : 0;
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
    std::unique_ptr<text_sink> sink;
    std::unique_ptr<line_words_sink> lines;   // the sink when the text goes through typeset lines
    std::unique_ptr<source_lines> places;
    std::unique_ptr<line_writer> writer;
    std::unique_ptr<conversion> doc;
    // Text converted before a failure is handed over before the report.
    auto hand_over_text = [&] {
        if (doc)
            doc->finish();
        if (lines)
            lines->finish();
        std::fflush(stdout);
    };
    return sift::run_program(
        [&] {
            command_line cl = get_args(argc, argv);
            if (cl.version)
                return 0;
            report.verbose = cl.options.verbose;
            if (cl.batch) {
                search.reset(new file_search(argv[0]));
                std::signal(SIGPIPE, SIG_IGN);
                auto tables = load_parameter_file(*search, cl.parameter_file, std::getenv("ZELMARDIR"),
                                                  cl.options.output_name, cl.options.conversion_name);
                return run_batch_mode(cl, *search, tables);
            }
            files.dvi = open_dvi_file(cl.dvi_name);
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
            conversion_options options = cl.options;
            options.layout_thread = std::thread::hardware_concurrency() > 1;
            if (cl.by_lines()) {
                if (cl.written.source_lines || cl.json || cl.written.spell) {
                    std::string warning;
                    places = source_lines::open(cl.dvi_name, warning);
                    if (!places)
                        report.warning(warning);
                }
                line_output_options written = cl.written;
                written.json = cl.json;
                written.page_numbers = cl.options.page_numbers;
                written.dvi_name = cl.dvi_name;
                writer.reset(new line_writer(written, out, places.get()));
                lines.reset(new line_words_sink(std::ref(*writer)));
                // The writer puts the page numbers and flushes each line.
                // --spell cuts words to letters itself: -l would take away
                // the hyphen that ends a line within a word.
                options.page_numbers = false;
                options.line_flush = false;
            } else {
                sink.reset(new file_sink(out));
            }
            doc.reset(new conversion(tables, options, *search, lines ? *lines : *sink, report));
            fd_source dvi(files.dvi);
            doc->run(dvi);
            unsigned levels = doc->levels();
            if (cl.options.verbose)
                report.end_pages();
            doc->finish();
            doc.reset();
            int rc = 0;
            if (lines) {
                lines->finish();
                lines.reset();
                if (cl.written.spell)
                    rc = writer->report_misspelled();
            }
            if (cl.debugging)
                std::printf("%u automatons\n", levels);
            if (std::fflush(out) != 0 || std::ferror(out))
                output_error();
            return rc;
        },
        sift::fatal_error(4, "Out of memory", error_report("Out of memory")), hand_over_text);
}
