// Many documents in one process: the parameter file loaded once, one file
// search (and its TFM files) for all, documents converted by several
// threads, results handed over in the order of the inputs.
#pragma once

#include "document.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace wordsift {

struct batch_settings {
    conversion_options options;
    unsigned jobs = 1;      // threads converting at once
    double timeout = 0;     // seconds one document may take; 0: no limit
};

// Called on the calling thread for each input in the order of names, as
// soon as it and every input before it are converted.
using batch_result = std::function<void(std::size_t index, const std::string &name, document_text &result)>;

// Converts every named DVI file (the extension .dvi is added to a name
// without one, as for a single file). A file that cannot be opened or
// converted gives a result with the message and exit code that a run of the
// program on that file alone would give; the others go on.
void run_batch(const std::vector<std::string> &names, const batch_settings &settings,
               std::shared_ptr<const parameter_tables> tables, file_search &search, const batch_result &done);

} // namespace wordsift
