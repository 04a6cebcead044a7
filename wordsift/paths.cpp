/*
 * Thin wrappers over kpathsea's global instance: naming the program, finding TFM and data files,
 * and testing path lists.
 */
#include "paths.h"

#define KPSE_COMPAT_API 1
#include <kpathsea/kpathsea.h>

// Exported by kpathsea without a public declaration.
extern "C" string kpathsea_path_element(kpathsea kpse, const_string path);

void path_init(const char *progname)
{
    // The flag keeps the name from being set a second time in the process.
    static bool named = false;
    if (!named) {
        kpse_set_program_name(progname, nullptr);
        named = true;
    }
}

char *find_tfm_path(const char *tfm_name)
{
    return kpse_find_file(tfm_name, kpse_tfm_format, true);
}

bool is_path_list(const char *name)
{
    // The first call starts iterating over the elements, and the null call returns the next one,
    // which exists only for two or more.
    kpathsea_path_element(kpse_def, name);
    return kpathsea_path_element(kpse_def, nullptr) != nullptr;
}

char *search_path(const char *path, const char *name)
{
    return kpse_path_search(path, name, false);
}

std::FILE *open_data_path(const char *name)
{
    return kpse_open_file(name, kpse_base_format);
}
