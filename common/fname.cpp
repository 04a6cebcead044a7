#include "fname.h"

#include "exit.h"

#include <cstdio>
#include <cstring>

static char *last_component(char *fname)
{
    char *slash = std::strrchr(fname, '/');
    return slash ? slash + 1 : fname;
}

void fndefext(char *fname, const char *ext, std::size_t capacity)
{
    char *base = last_component(fname);
    if (*base == '\0') {
        std::fputs("You forget to write dvi file name!\n", stderr);
        exit_program(2);
    }
    const char *dot = std::strrchr(base, '.');
    if (dot) {
        if (std::strcmp(dot + 1, ext) == 0)
            return;
        std::fprintf(stderr, "%s is not a \"%s\" file name!\n", base, ext);
        exit_program(2);
    }
    std::size_t len = std::strlen(fname);
    if (len + 1 + std::strlen(ext) > capacity - 1) {
        std::fputs("dvi file name is too long!\n", stderr);
        exit_program(2);
    }
    fname[len] = '.';
    std::strcpy(fname + len + 1, ext);
}

void fnremext(char *fname)
{
    char *dot = std::strrchr(last_component(fname), '.');
    if (dot)
        std::memset(dot, 0, std::strlen(dot));
}
