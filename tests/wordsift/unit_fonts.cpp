// TFM decoding in-process: thresholds and widths from TFM metrics, the
// saturating conversion that keeps file-controlled values defined, and the
// files that are refused.
#include "fixtures.h"
#include "tfm.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

using namespace wordsift;

namespace {

double word_space_adjust = 1.0;
double vert_space_adjust = 0.9;

tfm_metrics read_font(const tfm_font &tfm, std::int32_t s, std::int32_t d, std::int32_t num = 25400000,
                      std::int32_t den = 473628672)
{
    std::string bytes = tfm.bytes();
    tfm_request r{0, s, d, num, den, word_space_adjust, vert_space_adjust};
    return decode_tfm(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), r, "test.tfm");
}

// The message and warnings of a refused file; "" when it is accepted.
std::string refusal(const std::string &bytes, std::vector<std::string> *warnings = nullptr)
{
    tfm_request r{0, 655360, 655360, 25400000, 473628672, 1.0, 0.9};
    try {
        tfm_metrics m = decode_tfm(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), r, "t.tfm");
        if (warnings)
            *warnings = m.warnings;
        return "";
    } catch (const tfm_error &e) {
        EXPECT_EQ(e.rc, 6);
        if (warnings)
            *warnings = e.warnings;
        return e.message;
    }
}

} // namespace

TEST(FontMetrics, ThresholdsAndWidthsAtTwoSizes)
{
    word_space_adjust = 1.0;
    vert_space_adjust = 0.9;
    tfm_font tfm;   // space 262144, shrink 65536, quad 1048576, width 524288
    tfm_metrics f = read_font(tfm, 655360, 655360);
    EXPECT_EQ(f.word_space, 122880);
    EXPECT_EQ(f.back_space, 943718);
    EXPECT_EQ(f.vert_space, 589824);
    EXPECT_EQ(f.width[unsigned('a')], 327680);
    EXPECT_EQ(f.width[200], 0);   // beyond ec

    f = read_font(tfm, 786432, 655360);   // the same font at 12 pt
    EXPECT_EQ(f.word_space, 147456);
    EXPECT_EQ(f.vert_space, 707788);
    EXPECT_EQ(f.width[unsigned('a')], 393216);
    EXPECT_EQ(f.back_space, 943718);

    word_space_adjust = 2.0;
    vert_space_adjust = 0.5;
    f = read_font(tfm, 655360, 655360);
    EXPECT_EQ(f.word_space, 245760);
    EXPECT_EQ(f.vert_space, 327680);
    EXPECT_EQ(f.back_space, 943718);   // -y does not change it
    word_space_adjust = 1.0;
    vert_space_adjust = 0.9;

    tfm.params = {0};   // np = 1: the missing parameters are 0
    f = read_font(tfm, 655360, 655360);
    EXPECT_EQ(f.word_space, 0);
    EXPECT_EQ(f.back_space, 0);
}

TEST(FontMetrics, ValuesBeyondThirtyTwoBitsSaturate)
{
    // A tiny numerator makes every size enormous; nothing may wrap.
    tfm_font tfm;
    tfm.widths = {0, 0x7FFFFFFF, -0x7FFFFFFF};
    tfm.width_index.assign(128, 1);
    tfm.width_index[unsigned('b')] = 2;
    tfm.params = {0, 0x7FFFFFFF, 0, -0x7FFFFFFF, 0, -0x7FFFFFFF};
    vert_space_adjust = 10.0;
    tfm_metrics f = read_font(tfm, 0x7FFFFFFF, 655360, 1, 0x7FFFFFFF);
    vert_space_adjust = 0.9;
    EXPECT_EQ(f.width[unsigned('a')], INT32_MAX);
    EXPECT_EQ(f.width[unsigned('b')], INT32_MIN);
    EXPECT_EQ(f.word_space, INT32_MAX);
    EXPECT_EQ(f.vert_space, INT32_MAX);
    EXPECT_EQ(f.back_space, -1932735281);   // -0x7FFFFFFF * 0.9 + 0.5 fits

    struct { double in; std::int32_t out; } cases[] = {
        {0.0, 0}, {1.9, 1}, {-1.9, -1}, {2147483646.5, 2147483646}, {2147483647.0, INT32_MAX},
        {1e20, INT32_MAX}, {-2147483648.0, INT32_MIN}, {-1e20, INT32_MIN}, {NAN, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(trunc_to_int32(c.in), c.out) << c.in;
}

TEST(FontMetrics, RefusedFiles)
{
    tfm_font wide;
    wide.widths.assign(257, 0);   // nw 257: more than the width table holds
    EXPECT_EQ(refusal(wide.bytes()), "Invalid TFM file `t.tfm' (lengths)");

    // bc beyond ec + 1, with lf made to match the lengths.
    tfm_font empty;
    std::string b = empty.bytes();
    auto set16 = [&b](int word, unsigned v) {
        b[2 * word] = char(v >> 8);
        b[2 * word + 1] = char(v);
    };
    set16(2, 129);
    set16(3, 127);
    unsigned lf = (unsigned(std::uint8_t(b[0])) << 8 | std::uint8_t(b[1])) - 128 - 1;
    set16(0, lf);
    EXPECT_EQ(refusal(b), "Invalid TFM file `t.tfm' (lengths)");

    // A coding scheme name of more than 39 bytes; a file cut short after a
    // warning keeps the warning.
    tfm_font scheme;
    std::string s = scheme.bytes();
    s[32] = char(40);
    EXPECT_EQ(refusal(s), "Invalid TFM file `t.tfm' (coding scheme)");
    tfm_font other;
    other.checksum = 7;
    std::vector<std::string> warnings;
    EXPECT_EQ(refusal(other.bytes().substr(0, 60), &warnings), "EOF reached on TFM file");
    EXPECT_EQ(warnings, std::vector<std::string>{"Wrong checksum (TFM file `t.tfm')"});
}

// A header of fewer than 12 words has no room for a coding scheme: the
// font is read with none, whatever bytes follow the header.
TEST(FontMetrics, ShortHeaderHasNoCodingScheme)
{
    tfm_font tfm;
    tfm.coding_scheme = "TEX TEXT";
    std::string full = tfm.bytes();
    tfm_request r{0, 655360, 655360, 25400000, 473628672, 1.0, 0.9};
    tfm_metrics m = decode_tfm(reinterpret_cast<const unsigned char *>(full.data()), full.size(), r, "t.tfm");
    EXPECT_EQ(m.coding_scheme, "TEX TEXT");

    // The same font with lh = 2: the header words 2 to 11 are cut out and
    // the character table (first byte 1, an index of width 1) follows.
    std::string cut = full.substr(0, 24 + 8) + full.substr(24 + 48);
    unsigned lh = 2, lf = (unsigned(std::uint8_t(full[0])) << 8 | std::uint8_t(full[1])) - 10;
    cut[0] = char(lf >> 8);
    cut[1] = char(lf);
    cut[2] = char(lh >> 8);
    cut[3] = char(lh);
    m = decode_tfm(reinterpret_cast<const unsigned char *>(cut.data()), cut.size(), r, "t.tfm");
    EXPECT_EQ(m.coding_scheme, "");
    EXPECT_EQ(m.width[unsigned('a')], 327680);
    EXPECT_EQ(m.word_space, 122880);
}
