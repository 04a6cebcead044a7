// Finding, reading and loading the binary parameter file.
#pragma once

#include "tables.h"

#include <memory>
#include <string>

namespace wordsift {

class file_search;

// Loads the parameter file that -d names (name; "plain" by default) with
// the tables output_name and conversion_name. A name that is a kpathsea path
// list is searched as it is; any other is given the extension .wst and
// looked for in data_root/data (data_root is the value of ZELMARDIR, or
// null for the built-in place), then along the path of base files.
std::shared_ptr<const parameter_tables> load_parameter_file(file_search &search, const std::string &name,
                                                            const char *data_root, const std::string &output_name,
                                                            const std::string &conversion_name);

} // namespace wordsift
