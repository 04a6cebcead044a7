#include "fuzz_support.h"

#include "document.h"
#include "fatal.h"
#include "file_search.h"
#include "parameter_file.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace wordsift;

void converter_environment()
{
    // TFM files only from the fixtures, found the same way on every
    // machine; a missing one is never made by the font generator.
    setenv("TFMFONTS", fixture_path("fonts").c_str(), 1);
    setenv("MKTEXTFM", "0", 1);
}

namespace {

// One file search for the process (kpathsea reads its configuration once).
// kpathsea locates its configuration from the program's own path.
file_search &search()
{
    static file_search instance([] {
        char buf[4096];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, std::size_t(n)) : std::string("wordsift");
    }());
    return instance;
}

int convert(const std::string &table, const std::string &dvi, const converter_flags &flags, bool learning,
            std::string &text)
{
    conversion_options o;
    o.letters_only = flags.letters_only;
    o.page_numbers = flags.page_numbers;
    o.output_name = flags.output_name;
    o.conversion_name = flags.conversion_name;
    o.learn_steps = learning;
    std::shared_ptr<const parameter_tables> tables;
    try {
        tables = load_parameter_file(search(), table, nullptr, o.output_name, o.conversion_name);
    } catch (const sift::fatal_error &e) {
        text.clear();
        return e.rc;
    }
    std::string bytes = read_bytes(dvi);
    memory_source in(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    document_text d = convert_document(tables, o, search(), in);
    text = std::move(d.text);
    return d.rc;
}

} // namespace

int run_converter(const std::string &table, const std::string &dvi, const converter_flags &flags, std::string *text)
{
    std::string kept;
    int files = open_files();
    int rc = convert(table, dvi, flags, true, kept);
    // The first conversion lets kpathsea set itself up; after that a
    // conversion must close every file it opened, or a long fuzzing run
    // ends in failures to open.
    static bool first = true;
    if (!first && open_files() > files)
        finding("a conversion left a file open (%d open, %d before)", open_files(), files);
    first = false;
    if (text)
        *text = std::move(kept);
    return rc;
}

int run_converter_both_ways(const std::string &table, const std::string &dvi, const converter_flags &flags)
{
    std::string texts[2];
    int rcs[2];
    rcs[0] = convert(table, dvi, flags, false, texts[0]);
    rcs[1] = run_converter(table, dvi, flags, &texts[1]);
    if (rcs[0] != rcs[1])
        finding("learnt cascade steps change the exit code: %d without, %d with", rcs[0], rcs[1]);
    if (texts[0] != texts[1])
        finding("learnt cascade steps change the output (%zu bytes without, %zu with)", texts[0].size(),
                texts[1].size());
    return rcs[1];
}
