// Tokenizer and string pool, in-process.
#include "helpers.h"

#include "args.h"
#include "driver.h"
#include "fatal.h"
#include "reader.h"
#include "strpool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace siftcomp;

namespace {

// Outcome of one tokenize call. rc stays 0 unless a sift::fatal_error escapes. err holds
// everything written to standard error, followed by that error's report.
struct token_run {
    std::string tokens;   // "( name:output name:x ... eof"
    int rc = 0;
    std::string err;
};

// Tokenizes text as the main file "-" up to its end.
token_run tokenize(const std::string &text)
{
    token_run r;
    // fmemopen needs a writable buffer, so the text is copied. The stream length is text.size(),
    // so the appended null byte is never read as input.
    std::string buf = text + '\0';
    std::FILE *in = fmemopen(&buf[0], text.size(), "r");
    // The reader takes the main file "-" from std_input, so the memory stream is swapped in here
    // and the previous stream is put back before returning.
    std::FILE *saved = std_input;
    std_input = in;
    // start() runs before every case so each one begins from the same state. The StringPool tests
    // show that it puts the pool back to its reserved strings.
    start();
    // Capture begins before reading, so messages printed while tokenizing end up in r.err.
    // GetCapturedStderr below runs on both the success path and the error path, so the capture
    // always ends.
    testing::internal::CaptureStderr();
    try {
        start_input("-");
        do {
            // get_token leaves its result in the globals token, str and number. The loop stops
            // only after TOKEN_EOF, so on success "eof" is always the last word.
            get_token();
            std::string t;
            switch (token) {
            case TOKEN_NONE: t = "none"; break;
            case TOKEN_EOF: t = "eof"; break;
            case TOKEN_OPEN: t = "("; break;
            case TOKEN_CLOSE: t = ")"; break;
            case TOKEN_NAME: t = "name:" + std::string(str); break;
            case TOKEN_NUMBER: t = "num:" + std::to_string(number); break;
            }
            r.tokens += (r.tokens.empty() ? "" : " ") + t;
        } while (token != TOKEN_EOF);
        // end_input runs only after a clean read. On error, reset_input takes its place so the
        // next case starts without a half-open input.
        end_input();
    } catch (const sift::fatal_error &e) {
        r.rc = e.rc;
        r.err = e.report;
        reset_input();
    }
    // Captured stderr comes first, then the report. For the error cases the whole string must
    // equal exactly one "-:line: message\n".
    r.err = testing::internal::GetCapturedStderr() + r.err;
    std_input = saved;
    return r;
}

} // namespace

TEST(Tokenizer, TokenSequences)
{
    // 255 bytes is the longest name that is accepted. ErrorsNameTheLine shows that 256 fails with
    // "String too long".
    const std::string n255(255, 'n');
    const struct {
        std::string text, tokens;
    } cases[] = {
        {"(output x (A 65))", "( name:output name:x ( name:A num:65 ) ) eof"},
        {"x(A", "name:x(A eof"},
        {"x)", "name:x ) eof"},
        {"<a b> <a\tb> <>", "name:a b name:a b name: eof"},
        {"<(x) <%>", "name:(x) <% eof"},
        {"65 \"41 '101 `A \"ff", "num:65 num:65 num:65 num:65 num:255 eof"},
        {"12x", "num:12 name:x eof"},
        {"\" x", "none name:x eof"},
        {"\"", "none eof"},
        {"`) ` ", "num:41 num:32 eof"},
        {"a%b % comment ( \n c", "name:a%b name:c eof"},
        {"a % comment without newline", "name:a eof"},
        {n255, "name:" + n255 + " eof"},
        {"a\r\nb\r\n", "name:a name:b eof"},
        {"a\x1a b c", "name:a eof"},
        {"a \x1a", "name:a eof"},
        {"Ab ab", "name:Ab name:ab eof"},
        {"x<y>'7\"Fa", "name:x<y>'7\"Fa eof"},
    };
    // Per the expectations: "(" inside a name does not split it, but ")" does. Angle brackets
    // quote a name that may contain blanks. A "%" starts a comment only when it begins a token. CR
    // LF counts as white space. A 0x1a byte ends the input.
    for (const auto &c : cases) {
        token_run r = tokenize(c.text);
        EXPECT_EQ(r.rc, 0) << c.text << ": " << r.err;
        EXPECT_EQ(r.tokens, c.tokens) << c.text;
    }
}

TEST(Tokenizer, ErrorsNameTheLine)
{
    const struct {
        std::string text, err;
    } cases[] = {
        {"\n<ab\ncd>", "-:2: String not terminated\n"},
        {"<ab", "-:1: String not terminated\n"},
        {"<a\x01>", "-:1: Invalid string character\n"},
        {"\n\n\x80", "-:3: Invalid string character\n"},
        {"ab\x7f", "-:1: Invalid string character\n"},
        {"a\x1b", "-:1: Invalid string character\n"},
        {std::string(256, 'n'), "-:1: String too long\n"},
        {"<" + std::string(256, 'n') + ">", "-:1: String too long\n"},
        {"`\t", "-:1: Invalid quoted character\n"},
        {"`\n", "-:1: Invalid quoted character\n"},
        {"`", "-:1: Invalid quoted character\n"},
        {"`\xe9", "-:1: Invalid quoted character\n"},
        {"1a", "-:1: Invalid digit\n"},
        {"'8", "-:1: Invalid digit\n"},
        {"256", "-:1: Number out of range\n"},
        {"\"100", "-:1: Number out of range\n"},
        {"12\n1a", "-:2: Invalid digit\n"},
        {"a\r\n\r\n1a", "-:3: Invalid digit\n"},
    };
    for (const auto &c : cases) {
        token_run r = tokenize(c.text);
        EXPECT_EQ(r.rc, 3) << c.text;
        EXPECT_EQ(r.err, c.err) << c.text;
    }
}

// After start() the twelve reserved names take numbers 0 to 11 in a fixed order, and new strings
// are numbered from 12.
TEST(StringPool, ReservedNumbersComeFirst)
{
    start();
    EXPECT_EQ(string("include"), 0u);
    EXPECT_EQ(string("conversion"), 5u);
    EXPECT_EQ(string("NEWPAGE"), 6u);
    EXPECT_EQ(string("NONLETTER"), 11u);
    EXPECT_EQ(str_pool_used, 12u);
    EXPECT_EQ(s_nonletter, 11u);
    EXPECT_EQ(string("A"), 12u);
    EXPECT_EQ(stringn("\x41", 1), 12u);   // a code string and a name with the same bytes
    // The empty string is pooled like any other string, and string("") finds that same number
    // again.
    unsigned empty = stringn("", 0);
    EXPECT_EQ(empty, 13u);
    EXPECT_EQ(string(""), empty);
}

// Strings whose hashes collide must still get separate numbers. stringn compares all of its n
// bytes, including embedded zero bytes, so "a\0b", "a\0c" and "a" are three different entries.
TEST(StringPool, CollidingHashesAndZeroBytes)
{
    start();
    unsigned am = string("am"), ba = string("ba");   // both hash to 489
    EXPECT_NE(am, ba);
    EXPECT_EQ(string("am"), am);
    EXPECT_EQ(string("ba"), ba);
    unsigned z1 = stringn("a\0b", 3), z2 = stringn("a\0c", 3);
    EXPECT_NE(z1, z2);
    EXPECT_EQ(str_length[z1], 3u);
    EXPECT_EQ(stringn("a\0b", 3), z1);
    EXPECT_NE(stringn("a", 1), z1);
}

TEST(StringPool, ListAndCompareTables)
{
    start();
    unsigned ab[2] = {string("a"), string("b")};
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // list_table prints to list_file, so it is pointed at a temporary file and then set back to
    // stdout. An empty table prints END; a table of two prints its names in angle brackets.
    list_file = f;
    list_table(ab, 0);
    std::fputc('|', f);
    list_table(ab, 2);
    list_file = stdout;
    std::rewind(f);
    char buf[64] = {};
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "END|(<a>, <b>)");

    unsigned x[2] = {1, 2}, y[2] = {1, 3};
    // equal_table compares only the first n entries: x and y agree on entry 0 and differ at entry
    // 1.
    EXPECT_EQ(equal_table(x, y, 0), 1);
    EXPECT_EQ(equal_table(x, y, 1), 1);
    EXPECT_EQ(equal_table(x, y, 2), 0);
}

// strmov copies at most n-1 bytes and zero-fills the rest of the n bytes. With n 0 it writes
// nothing, so buf[0] keeps 'q'.
TEST(Strmov, CopiesBoundedAndTerminates)
{
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    strmov(buf, "abc", 8);
    EXPECT_EQ(std::string(buf, 8), std::string("abc\0\0\0\0\0", 8));
    strmov(buf, "abcdefghijk", 8);
    EXPECT_EQ(std::string(buf, 8), std::string("abcdefg\0", 8));
    buf[0] = 'q';
    strmov(buf, "zzz", 0);
    EXPECT_EQ(buf[0], 'q');
}
