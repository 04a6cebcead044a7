// The path searches of the converter, through kpathsea. Kept apart because
// kpathsea's headers redefine names (xmalloc, fopen) that the other modules
// use for their own purposes.
#pragma once

#include <cstdio>

// Gives kpathsea the program name (once per process).
void path_init(const char *progname);
// Full path of a TFM file (malloc'd; null when it is not found).
char *find_tfm_path(const char *tfm_name);
// Whether name, read as a path list, has more than one element.
bool is_path_list(const char *name);
// name searched along path (malloc'd result, or null).
char *search_path(const char *path, const char *name);
// The parameter file opened for reading, through the base format.
std::FILE *open_data_path(const char *name);
