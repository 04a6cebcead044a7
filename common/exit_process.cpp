/*
 * Ends the whole process through std::exit, which flushes and closes stdio streams.
 */
#include "exit.h"

#include <cstdlib>

void exit_program(int rc)
{
    std::exit(rc);
}
