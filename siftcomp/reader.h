// Source reader: the stack of open parameter files and the tokenizer.
#pragma once

#include <cstdio>

namespace siftcomp {

// One open input file.
struct input_level {
    char *fname = nullptr;  // own copy of the name, for diagnostics
    std::FILE *f = nullptr;
    long line_no = 0;
    bool at_end = false;    // a 0x1A byte was read: the file ends there
};

constexpr int input_depth = 8;  // the main file and 7 nested includes

extern input_level cur_input;
extern input_level input_stack[input_depth];
extern int input_sp;            // -1: no file open, 0: main file, n: n-th include

// The stream the main file "-" reads; standard input in the program.
extern std::FILE *std_input;

enum token_kind : unsigned {
    TOKEN_NONE = 0,   // a hexadecimal or octal prefix without a digit
    TOKEN_EOF = 1,
    TOKEN_OPEN = 2,
    TOKEN_CLOSE = 3,
    TOKEN_NAME = 4,
    TOKEN_NUMBER = 5,
};

extern unsigned token;     // kind of the current token
extern unsigned number;    // character code, or string number of a name
extern char str[256];      // text of the last name read
extern const char digits[];

void start_input(const char *fname);
void end_input();
void get_token();

// Closes every level still open (after a fatal error in a test or fuzz run)
// and empties the stack.
void reset_input();

} // namespace siftcomp
