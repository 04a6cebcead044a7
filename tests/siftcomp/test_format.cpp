// Golden figures of the binary parameter file and reading of the input.
#include "helpers.h"

#include "wst_format.h"

#include <gtest/gtest.h>

namespace {

// Packs the low 16 bits of v big-endian, high byte first; for example, u16(0x0102) gives the bytes
// 01 02.
std::string u16(unsigned v)
{
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

// Four bytes big-endian, high half first; for example, u32(28) gives 00 00 00 1C.
std::string u32(unsigned v)
{
    return u16(v >> 16) + u16(v & 0xFFFF);
}

} // namespace

TEST(Format, EmptyParameterFileIs156Bytes)
{
    compiled c = compile_text("");
    ASSERT_EQ(c.rc, 0);
    // A 4-byte magic is followed by six 32-bit offsets. The header is 4 + 6*4 = 28 bytes, so the
    // strings start at 28. With 12 reserved strings of 80 bytes, the string section spans 28..138
    // and padding brings it to 140. The font, layout and output directories then sit at 140, 144
    // and 148, the letters at 152 and the conversion directory at 154.
    std::string expected = "wst\x01" + u32(28) + u32(154) + u32(140) + u32(144) + u32(148) + u32(152);
    expected += u16(12) + u16(80);
    unsigned off = 0;
    // Each reserved string gets its cumulative start offset. The end offset 80 then closes the
    // list, so the list has one entry more than the strings.
    for (const char *s : sift::reserved_strings) {
        expected += u16(off);
        off += std::string(s).size();
    }
    expected += u16(80);
    for (const char *s : sift::reserved_strings)
        expected += s;
    expected += std::string(2, '\0');                 // string section padding
    expected += std::string(4, '\0');                 // font directory
    expected += std::string(4, '\0');                 // layout directory
    expected += std::string(4, '\0');                 // output directory
    expected += u16(0);                               // letters
    expected += u16(0);                               // conversion directory
    // 154 plus the two-byte conversion directory gives 156.
    EXPECT_EQ(c.bytes.size(), 156u);
    EXPECT_TRUE(c.bytes == expected);
    EXPECT_EQ(wst_problems(c.bytes), "");

    // Comments and blank lines only: the same file.
    EXPECT_TRUE(compile_text("% nothing\n\n   \t% more\n").bytes == expected);
}

TEST(Format, EmptyOutputTableIs518Bytes)
{
    compiled c = compile_text("(output x)");
    ASSERT_EQ(c.rc, 0);
    wst_file f = wst_read(c.bytes);
    EXPECT_EQ(f.problems, std::vector<std::string>{});
    ASSERT_EQ(f.outputs.size(), 1u);
    // The table's size is measured as the gap up to the letters section, which follows it
    // directly.
    EXPECT_EQ(f.pos_letter - f.outputs[0].pos, 518u);
    EXPECT_TRUE(c.bytes.substr(f.outputs[0].pos, 518) == std::string(518, '\0'));
}

TEST(Format, SectionsAndPaddingWithEveryKindOfTable)
{
    // Odd sizes everywhere, so that every padding rule is exercised; the
    // checker verifies placement, padding and all invariants.
    wst_file f = compile_valid("(font f (1 a)) (layout l (2 (a b))) (layout m l (3 c))\n"
                               "(output o (a 1)) (output p (b (1 2 3)))\n"
                               "(letters a b)\n"
                               "(conversion x (a b)) (conversion y ((a b) (c)) (c ()))\n");
    EXPECT_EQ(f.fonts.size(), 1u);
    EXPECT_EQ(f.layouts.size(), 2u);
    EXPECT_EQ(f.outputs.size(), 2u);
    EXPECT_EQ(f.automata.size(), 2u);
    // The conversion directory follows the letters without being aligned to 4.
    EXPECT_EQ(f.pos_conv % 4, 2u);   // the letters table leaves it unaligned
}

TEST(Format, CarriageReturnsAndEndOfFileByte)
{
    const std::string lf = "(output x (A 65))\n% comment\n(letters a\n b)\n";
    std::string crlf;
    // Turns each LF into CR LF and leaves every other byte as it is.
    for (char ch : lf)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    // c adds a 0x1A byte followed by an unfinished statement. Equal bytes show that reading stops
    // at that byte.
    compiled a = compile_text(lf), b = compile_text(crlf), c = compile_text(lf + "\x1a(garbage");
    ASSERT_EQ(a.rc, 0);
    EXPECT_TRUE(a.bytes == b.bytes);
    EXPECT_TRUE(a.bytes == c.bytes);

    compiled e = compile_text("(letters a\r\n\r\n 65)");
    EXPECT_EQ(e.rc, 3);
    EXPECT_EQ(e.err, "-:3: Character name or `)' expected\n");
    compiled s = compile_text("(letters a \x1a b)");
    EXPECT_EQ(s.rc, 3);
    EXPECT_EQ(s.err, "-:1: Character name or `)' expected\n");
}

TEST(Format, StandardInputAsMainFile)
{
    std::string dir = scratch_dir("format_stdin");
    const std::string src = "(output x (A 65))\n(conversion c (A B))\n";
    write_file(dir + "/in.par", src);
    run_result file = run_siftcomp({"-q", "in.par"}, dir);
    // "-" reads the source from standard input, and "out" names the output, giving out.wst. The
    // file run writes in.wst next to in.par.
    run_result in = run_siftcomp({"-q", "-", "out"}, dir, src);
    ASSERT_EQ(file.rc, 0) << file.err;
    ASSERT_EQ(in.rc, 0) << in.err;
    check_file(dir + "/out.wst");
    EXPECT_TRUE(read_file(dir + "/out.wst") == read_file(dir + "/in.wst"));

    // Errors in standard input are reported under the name "-".
    run_result bad = run_siftcomp({"-q", "-", "out"}, dir, "(letters\n(");
    EXPECT_EQ(bad.rc, 3);
    EXPECT_EQ(bad.err, "-:2: Character name or `)' expected\n");
}

TEST(Format, ShippedParameterFileIsValid)
{
    wst_file f = check_file(PLAIN_WST);
    // find returns an index of 0 or more when the name is present.
    EXPECT_GE(f.find(f.output_dir, "DEFAULT"), 0);
    EXPECT_GE(f.find(f.conversion_dir, "DEFAULT"), 0);
}
