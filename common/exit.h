// Ending a run. Every fatal diagnostic of both programs ends here.
#pragma once

// Ends the run with exit code rc. The programs link a version that ends the
// process (flushing every stdio stream); tests and fuzz targets link one that
// throws program_exit, so that a fatal error can be observed in-process.
[[noreturn]] void exit_program(int rc);

struct program_exit {
    int rc;
};
