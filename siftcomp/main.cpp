// siftcomp: compiles a parameter file into the binary parameter file that
// wordsift loads.
#include "args.h"
#include "diag.h"
#include "driver.h"

#include <new>

int main(int argc, char **argv)
{
    try {
        siftcomp::get_args(argc, argv);
        siftcomp::compile();
        siftcomp::finish_output();
        return 0;
    } catch (const sift::fatal_error &e) {
        sift::write_report(e.report);
        siftcomp::abandon_output();
        return e.rc;
    } catch (const std::bad_alloc &) {
        sift::write_report(siftcomp::out_of_memory_error().report);
        siftcomp::abandon_output();
        return 4;
    }
}
