// The converter's library driven in process by the tests.
#pragma once

#include "document.h"
#include "fatal.h"
#include "file_search.h"
#include "parameter_file.h"

#include <memory>
#include <string>

// The file search of this test process (made on first use, after the test
// has set the environment, such as TFMFONTS, that it reads).
wordsift::file_search &test_search();

// Loads the parameter file at path with the named tables. Returns 0, or the
// exit code of the failure (its message in *message when given).
int load_tables(const std::string &path, std::shared_ptr<const wordsift::parameter_tables> &tables,
                std::string *message = nullptr, const std::string &output_name = "DEFAULT",
                const std::string &conversion_name = "DEFAULT");

// Converts the DVI file at dvi_path with the parameter file at table_path.
wordsift::document_text convert_file(const std::string &table_path, const std::string &dvi_path,
                                     const wordsift::conversion_options &options = {});
