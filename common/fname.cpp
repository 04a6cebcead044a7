/*
 * Extension helpers that edit a NUL-terminated name in place, looking only at the part after the
 * last slash.
 */
#include "fname.h"

#include "fatal.h"

#include <cstring>

namespace sift {

static char *last_component(char *fname)
{
    char *slash = std::strrchr(fname, '/');
    return slash ? slash + 1 : fname;
}

void fndefext(char *fname, const char *ext, std::size_t capacity)
{
    char *base = last_component(fname);
    // An empty last component, as in "" or "dir/", is refused.
    if (*base == '\0')
        throw plain_error(2, "You forget to write dvi file name!");
    const char *dot = std::strrchr(base, '.');
    if (dot) {
        // An existing extension must match exactly: "paper.dvi" passes for dvi, while "paper.tex"
        // and "paper." throw.
        if (std::strcmp(dot + 1, ext) == 0)
            return;
        throw plain_error(2, format("%s is not a \"%s\" file name!", base, ext));
    }
    std::size_t len = std::strlen(fname);
    // Room for the dot, ext and the NUL: with capacity 261 and ext wst, a name of up to 256
    // characters fits.
    if (len + 1 + std::strlen(ext) > capacity - 1)
        throw plain_error(2, "dvi file name is too long!");
    fname[len] = '.';
    std::strcpy(fname + len + 1, ext);
}

void fnremext(char *fname)
{
    char *dot = std::strrchr(last_component(fname), '.');
    if (dot)
        std::memset(dot, 0, std::strlen(dot));
}

} // namespace sift
