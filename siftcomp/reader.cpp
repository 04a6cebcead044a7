/*
 * Reads the parameter files character by character, splits them into tokens and keeps a stack of
 * open files for includes. get_token leaves its result in the shared token, number and str. For
 * names, number is their string number in the pool; for numeric tokens, number is the code itself.
 * start_input and end_input are paired for each file, and cur_input is the innermost open file.
 */
#include "reader.h"

#include "diag.h"
#include "strpool.h"

#include <cstring>

namespace siftcomp {

input_level cur_input;
input_level input_stack[input_depth];
// -1 means no file is open; otherwise cur_input is the innermost file, and input_stack[0] to
// input_stack[input_sp-1] hold the outer ones.
int input_sp = -1;
std::FILE *std_input = stdin;

unsigned token;
unsigned number;
char str[256];
const char digits[] = "0123456789abcdefABCDEF";
// Places 0 to 15 of digits are 0-9 and a-f, and places 16 to 21 are A-F.
static constexpr unsigned digit_count = 22;

static bool printable(int c)
{
    return c >= 0x20 && c <= 0x7E;
}

static void close_level(input_level &level)
{
    // Standard input is left open; any other stream is closed.
    if (level.f && level.f != stdin)
        std::fclose(level.f);
    xfree(level.fname);
    level = input_level();
}

void reset_input()
{
    if (input_sp >= 0)
        close_level(cur_input);
    for (int i = 0; i < input_sp; i++)
        close_level(input_stack[i]);
    input_sp = -1;
}

void start_input(const char *fname)
{
    // The test comes before anything changes, so at most input_depth files are open at once.
    if (input_sp + 1 > input_depth - 1)
        syntax("Include files nested too deeply");
    std::FILE *f;
    // Only the main file may be "-"; an included "-" is opened as a file of that name.
    if (input_sp == -1 && std::strcmp(fname, "-") == 0)
        f = std_input;
    else
        f = std::fopen(fname, "r");
    if (!f)
        error(2, "Cannot open input file `%s'", fname);
    if (input_sp >= 0)
        input_stack[input_sp] = cur_input;
    input_sp++;
    std::size_t len = std::strlen(fname);
    cur_input = input_level();
    cur_input.fname = static_cast<char *>(xmalloc(len + 1));
    // The name is copied, so the caller's buffer, often str, may change afterwards.
    std::memcpy(cur_input.fname, fname, len + 1);
    cur_input.f = f;
    cur_input.line_no = 1;
}

void end_input()
{
    if (std::ferror(cur_input.f))
        error(2, "Error reading data file %s", cur_input.fname);
    std::fclose(cur_input.f);
    xfree(cur_input.fname);
    cur_input = input_level();
    input_sp--;
    if (input_sp >= 0) {
        cur_input = input_stack[input_sp];
        // The slot is cleared so that reset_input does not close the restored file twice.
        input_stack[input_sp] = input_level();
    }
}

// Next character of the current file as text: carriage returns are dropped
// and a 0x1A byte ends the file for good.
static int next_char()
{
    if (cur_input.at_end)
        return EOF;
    int c;
    do
        c = std::getc(cur_input.f);
    while (c == '\r');
    // The end mark is remembered, so later calls return EOF without reading past it.
    if (c == 0x1A) {
        cur_input.at_end = true;
        return EOF;
    }
    return c;
}

static void push_back(int c)
{
    // EOF is never pushed back, since ungetc cannot take it.
    if (c != EOF)
        std::ungetc(c, cur_input.f);
}

static void enter_name(unsigned len)
{
    // Terminated so that error messages can print str.
    str[len] = '\0';
    number = stringn(str, len);
    token = TOKEN_NAME;
}

static void get_bracketed_name()
{
    unsigned len = 0;
    for (;;) {
        int c = next_char();
        if (c == '\t')
            c = ' ';
        if (c == EOF || c == '\n')
            syntax("String not terminated");
        if (c == '>')
            break;
        if (!printable(c))
            syntax("Invalid string character");
        // At most 255 characters are kept, leaving room in str for the terminator.
        if (len == 255)
            syntax("String too long");
        str[len++] = static_cast<char>(c);
    }
    enter_name(len);
}

static void get_bare_name(int c)
{
    unsigned len = 0;
    for (;;) {
        if (!printable(c))
            syntax("Invalid string character");
        if (len == 255)
            syntax("String too long");
        str[len++] = static_cast<char>(c);
        c = next_char();
        if (c == EOF)
            break;
        // The delimiter is pushed back, so a `)' becomes the next token and get_token still counts
        // a newline; `(' does not end a bare name.
        if (c == ' ' || c == '\t' || c == '\n' || c == ')') {
            push_back(c);
            break;
        }
    }
    enter_name(len);
}

static void get_quoted()
{
    int c = next_char();
    // Example: `A gives the number 65.
    if (c == EOF || c == '\n' || !printable(c))
        syntax("Invalid quoted character");
    number = static_cast<unsigned>(c);
    token = TOKEN_NUMBER;
}

// A number in base, whose first digit character (if any) is c.
static void get_number(unsigned base, int c)
{
    // TOKEN_NONE remains when c is no digit, as in a lone " followed by a space; the parser then
    // reports what it expected.
    token = TOKEN_NONE;
    number = 0;
    while (c != EOF) {
        const void *p = std::memchr(digits, c, digit_count);
        if (!p) {
            push_back(c);
            break;
        }
        token = TOKEN_NUMBER;
        unsigned place = static_cast<unsigned>(static_cast<const char *>(p) - digits);
        // Example: "1F gives 1, then F at place 21 with value 15, so number is 31; '400 in octal
        // reaches 256 and is refused.
        unsigned value = place <= 15 ? place : place - 6;
        if (value >= base)
            syntax("Invalid digit");
        number = number * base + value;
        if (number > 255)
            syntax("Number out of range");
        c = next_char();
    }
}

void get_token()
{
    for (;;) {
        int c = next_char();
        switch (c) {
        case ' ':
        case '\t':
            continue;
        case '\n':
            cur_input.line_no++;
            continue;
        case '%':
            do
                c = next_char();
            while (c != '\n' && c != EOF);
            // A comment that runs to the end of the file ends the input just as EOF does.
            if (c == EOF) {
                token = TOKEN_EOF;
                return;
            }
            cur_input.line_no++;
            continue;
        case EOF:
            token = TOKEN_EOF;
            return;
        case '(':
            token = TOKEN_OPEN;
            return;
        case ')':
            token = TOKEN_CLOSE;
            return;
        case '<':
            get_bracketed_name();
            return;
        case '`':
            get_quoted();
            return;
        case '"':
            get_number(16, next_char());
            return;
        case '\'':
            get_number(8, next_char());
            return;
        default:
            // Any other character starts a bare name, which get_bare_name refuses if the character
            // is not printable.
            if (c >= '0' && c <= '9')
                get_number(10, c);
            else
                get_bare_name(c);
            return;
        }
    }
}

} // namespace siftcomp
