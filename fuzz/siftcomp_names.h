// Forced into every source file of the compiler copy that shares a process
// with the converter (the round trip entry): both programs have global
// functions and variables of these names, so the compiler's get a prefix.
// A name that clashes and is missing here shows up as a duplicate symbol
// when the fuzz entries are linked.
#pragma once

#define banner siftcomp_banner
#define debugging siftcomp_debugging
#define error siftcomp_error
#define get_args siftcomp_get_args
#define internal siftcomp_internal
#define logo siftcomp_logo
#define prod_table siftcomp_prod_table
#define str_length siftcomp_str_length
#define str_pool siftcomp_str_pool
#define usage siftcomp_usage
#define verbose siftcomp_verbose
#define xfree siftcomp_xfree
#define xmalloc siftcomp_xmalloc
