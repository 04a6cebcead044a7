// Converting one document into a string: the text, the warnings, and how
// the conversion ended. For callers that handle many documents, or that
// check conversions in process.
#pragma once

#include "conversion.h"

#include <string>
#include <vector>

namespace wordsift {

struct document_text {
    int rc = 0;                         // 0, or the exit code of the failure that ended it
    std::string error;                  // the failure's message
    std::string text;                   // the text converted, up to the failure
    std::vector<std::string> warnings;  // in the order they arose
    std::vector<std::string> fonts_without_encoding;  // in the order of their first definitions
    unsigned levels = 0;                // cascade levels at the end
    std::uint32_t pages = 0;            // pages begun
};

// kept: what the cascade learnt in earlier documents with the same tables
// and options, taken over and grown (null: start afresh).
document_text convert_document(std::shared_ptr<const parameter_tables> tables, const conversion_options &options,
                               file_search &search, byte_source &dvi, document_memory *kept = nullptr);

// A text sink that keeps the text in a string.
class string_sink : public text_sink {
public:
    void write(const unsigned char *bytes, std::size_t len) override
    {
        text.append(reinterpret_cast<const char *>(bytes), len);
    }
    std::string text;
};

} // namespace wordsift
