#include "wst_format.h"

namespace sift {

// Spellings of the reserved strings, indexed by their reserved_string numbers.
const char *const reserved_strings[reserved_count] = {
    "include", "output", "layout", "font", "letters", "conversion",
    "NEWPAGE", "NEWLINE", "WORDSPACE", "START", "END", "NONLETTER",
};

} // namespace sift
