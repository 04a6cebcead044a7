// The font module in-process: thresholds and widths from TFM metrics, and
// the saturating conversion that keeps file-controlled values defined.
#include "args.h"
#include "dvi.h"
#include "exit.h"
#include "fixtures.h"
#include "fonts.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

static font read_font(const tfm_font &tfm, std::int32_t s, std::int32_t d, std::int32_t num = 25400000,
                      std::int32_t den = 473628672)
{
    dvi_num = num;
    dvi_den = den;
    tfm_conv = (25400000.0 / dvi_num) * (dvi_den / 473628672.0) * 0.0625;
    std::string bytes = tfm.bytes();
    tfm_file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), tfm_file);
    std::rewind(tfm_file);
    font f{};
    char scheme[40];
    read_tfm(&f, 0, s, d, "test.tfm", scheme);
    std::fclose(tfm_file);
    tfm_file = nullptr;
    return f;
}

TEST(FontMetrics, WorkedExample)
{
    word_space_adjust = 1.0;
    vert_space_adjust = 0.9;
    tfm_font tfm;   // space 262144, shrink 65536, quad 1048576, width 524288
    font f = read_font(tfm, 655360, 655360);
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
    font f = read_font(tfm, 0x7FFFFFFF, 655360, 1, 0x7FFFFFFF);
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
    tfm_font tfm;
    tfm.widths.assign(257, 0);
    try {
        read_font(tfm, 655360, 655360);
        FAIL() << "nw 257 accepted";
    } catch (const program_exit &e) {
        EXPECT_EQ(e.rc, 6);
    }
    tfm_file = nullptr;
}
