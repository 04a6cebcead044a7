// siftcomp: compiles a parameter file into the binary parameter file that
// wordsift loads.
#include "args.h"
#include "diag.h"
#include "driver.h"

int main(int argc, char **argv)
{
    int rc = sift::run_program(
        [&] {
            siftcomp::get_args(argc, argv);
            siftcomp::compile();
            siftcomp::finish_output();
            return 0;
        },
        siftcomp::out_of_memory_error());
    // A run that failed leaves its output file as far as it was written.
    siftcomp::abandon_output();
    return rc;
}
