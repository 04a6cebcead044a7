/*
 * Runs one DVI conversion into memory: a string_sink gathers the text, and a collecting_reporter
 * lists warnings and fonts without encoding in the result. A fatal_error or bad_alloc becomes rc
 * and error instead of propagating, and the text converted before it is still returned.
 */
#include "document.h"

#include "errors.h"

#include <new>

namespace wordsift {

namespace {

class collecting_reporter : public reporter {
public:
    explicit collecting_reporter(document_text &result) : result_(result) {}
    void warning(const std::string &message) override { result_.warnings.push_back(message); }
    void font_without_encoding(const std::string &name) override { result_.fonts_without_encoding.push_back(name); }

private:
    document_text &result_;
};

} // namespace

document_text convert_document(std::shared_ptr<const parameter_tables> tables, const conversion_options &options,
                               file_search &search, byte_source &dvi, document_memory *kept)
{
    document_text result;
    string_sink sink;
    collecting_reporter report(result);
    // The conversion holds sink and report by reference, so both are declared before it.
    conversion doc(std::move(tables), options, search, sink, report, kept);
    try {
        doc.run(dvi);
        result.levels = doc.levels();
    } catch (const sift::fatal_error &e) {
        result.rc = e.rc;
        result.error = e.message;
    } catch (const std::bad_alloc &) {
        result.rc = 4;
        result.error = "Out of memory";
    }
    // This runs after the catch so that text still buffered up to a failure reaches the sink
    // before sink.text is moved out.
    doc.finish();
    result.pages = doc.pages();
    result.text = std::move(sink.text);
    return result;
}

} // namespace wordsift
