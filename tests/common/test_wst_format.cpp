/*
 * Checks the shared format helpers: the hash-bucket rules, big-endian reading and writing of 16-
 * and 32-bit values, padding to four bytes, and the names of the reserved strings.
 */
#include "wst_format.h"

#include <gtest/gtest.h>

using namespace sift;

// Worked example: 2100 * 32 = 67200 cuts to 1664 in 16 bits, 1664 xor 7 = 1671, and 1671 mod 257 =
// 129.
TEST(WstFormat, BucketRules)
{
    // The 16-bit cut of state * 32 comes before the exclusive or.
    EXPECT_EQ(trans_bucket(2100, 7), 129u);
    EXPECT_EQ(trans_bucket(0, 300), 300u % 257);
    EXPECT_EQ(trans_bucket(2048, 0), 0u);   // 2048 * 32 = 65536 cuts to 0
    // 262 = 5 + 257, so both values fall in the same bucket modulo 257.
    EXPECT_EQ(output_bucket(5), output_bucket(262));
}

TEST(WstFormat, ByteOrderAndPadding)
{
    unsigned char b[4];
    put_u16(b, 0x1234);
    EXPECT_EQ(b[0], 0x12);
    EXPECT_EQ(b[1], 0x34);
    EXPECT_EQ(get_u16(b), 0x1234u);
    put_u32(b, 0xA1B2C3D4u);
    EXPECT_EQ(b[0], 0xA1);
    EXPECT_EQ(b[3], 0xD4);
    EXPECT_EQ(get_u32(b), 0xA1B2C3D4u);
    // Padding reaches the next multiple of four: 138 needs 2 bytes, 141 needs 3.
    EXPECT_EQ(pad_length(138), 2u);
    EXPECT_EQ(pad_length(140), 0u);
    EXPECT_EQ(pad_length(141), 3u);
}

TEST(WstFormat, ReservedStrings)
{
    EXPECT_STREQ(reserved_strings[str_include], "include");
    EXPECT_STREQ(reserved_strings[sym_newpage], "NEWPAGE");
    EXPECT_STREQ(reserved_strings[sym_nonletter], "NONLETTER");
}
