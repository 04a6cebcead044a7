/*
 * Runs the converter library inside the test process: one file search shared by every call,
 * parameter tables loaded with fatal errors turned into exit codes, and a DVI file read whole into
 * memory and converted with those tables.
 */
#include "in_process.h"

#include "run.h"

#include <fcntl.h>
#include <unistd.h>

using namespace wordsift;

file_search &test_search()
{
    // Built on the first call only, so it sees the environment as it was then.
    static file_search search(wordsift_path());
    return search;
}

int load_tables(const std::string &path, std::shared_ptr<const parameter_tables> &tables, std::string *message,
                const std::string &output_name, const std::string &conversion_name)
{
    try {
        tables = load_parameter_file(test_search(), path, nullptr, output_name, conversion_name);
        return 0;
    } catch (const sift::fatal_error &e) {
        if (message)
            *message = e.message;
        return e.rc;
    }
}

document_text convert_file(const std::string &table_path, const std::string &dvi_path,
                           const conversion_options &options)
{
    document_text result;
    std::shared_ptr<const parameter_tables> tables;
    result.rc = load_tables(table_path, tables, &result.error, options.output_name, options.conversion_name);
    if (result.rc != 0)
        return result;
    std::string bytes = read_file(dvi_path);
    // memory_source reads from bytes, which lives until convert_document returns.
    memory_source dvi(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    return convert_document(tables, options, test_search(), dvi);
}
