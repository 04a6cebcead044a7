#include "wst_format.h"

const char *const reserved_strings[reserved_count] = {
    "include", "output", "layout", "font", "letters", "conversion",
    "NEWPAGE", "NEWLINE", "WORDSPACE", "START", "END", "NONLETTER",
};
