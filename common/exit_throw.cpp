/*
 * Flushes every output stream, then throws program_exit carrying rc, for an in-process caller to
 * catch.
 */
#include "exit.h"

#include <cstdio>

void exit_program(int rc)
{
    std::fflush(nullptr);
    throw program_exit{rc};
}
