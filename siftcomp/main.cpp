// siftcomp: compiles a parameter file into the binary parameter file that
// wordsift loads.
#include "args.h"
#include "driver.h"

int main(int argc, char **argv)
{
    get_args(argc, argv);
    compile();
    finish_output();
    return 0;
}
