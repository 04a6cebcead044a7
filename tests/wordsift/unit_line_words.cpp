// Lines and word boxes from the pieces of a conversion: the text of a word
// often arrives with the origin of the glyph after it.
#include "fonts.h"
#include "line_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace wordsift;

constexpr std::int32_t pt = 65536;   // DVI units of TeX's usual num/den

struct feeder {
    line_words_sink sink;
    page_record page;
    font f{};
    text_origin origin;
    explicit feeder(std::vector<typeset_line> &lines)
        : sink([&lines](typeset_line &l) { lines.push_back(l); })
    {
        page.index = 1;
        page.counts[0] = 5;
        f.scaled_size = 10 * pt;
        origin.page = &page;
        origin.font_ptr = &f;
    }
    // A glyph at (h, v) points, 5 pt wide; breaks before it.
    void glyph(int h, int v, unsigned breaks = 0)
    {
        origin.h = h * pt;
        origin.v = v * pt;
        origin.advance = 5 * pt;
        origin.breaks = breaks;
        sink.glyph_placed(origin);
    }
    void text(const std::string &t)
    {
        sink.piece(reinterpret_cast<const unsigned char *>(t.data()), t.size(), origin);
    }
};

TEST(LineWords, BoxesFollowTheGlyphsNotTheLateText)
{
    std::vector<typeset_line> lines;
    feeder in(lines);
    // "ab cd" on the baseline 20 pt down, then "ef" on the next line; the
    // cascade writes "b " and "d\n" only when the next word begins.
    in.glyph(0, 20, break_line);
    in.text("a");
    in.glyph(5, 20);
    in.glyph(15, 20, break_word_space);
    in.text("b ");
    in.text("c");
    in.glyph(20, 20);
    in.glyph(0, 32, break_line);
    in.text("d\n");
    in.text("e");
    in.glyph(5, 32);
    in.sink.finish();   // the text after the last line end

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "ab cd");
    EXPECT_TRUE(lines[0].ended);
    EXPECT_EQ(lines[0].page.index, 1u);
    EXPECT_EQ(lines[0].page.counts[0], 5);
    ASSERT_EQ(lines[0].words.size(), 2u);
    const double bp = 72.0 / 72.27;
    const struct {
        const typeset_word &w;
        std::string text;
        double left, right, baseline;
    } cases[] = {
        {lines[0].words[0], "ab", 0, 10, 20},
        {lines[0].words[1], "cd", 15, 25, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.w.text, c.text);
        EXPECT_NEAR(c.w.box.left, 72 + c.left * bp, 1e-6);
        EXPECT_NEAR(c.w.box.right, 72 + c.right * bp, 1e-6);
        EXPECT_NEAR(c.w.baseline, 72 + c.baseline * bp, 1e-6);
        EXPECT_NEAR(c.w.box.top, c.w.baseline - 7.5 * bp, 1e-6);
        EXPECT_NEAR(c.w.box.bottom, c.w.baseline + 2.5 * bp, 1e-6);
        EXPECT_NEAR(c.w.font_size, 10 * bp, 1e-6);
    }
    EXPECT_EQ(lines[1].text, "e");
    EXPECT_FALSE(lines[1].ended);
}

TEST(LineWords, PositionsAreTakenFromThePagesStartAndMagnified)
{
    std::vector<typeset_line> lines;
    feeder in(lines);
    in.page.index = 2;
    in.page.mag = 2000;
    in.page.h_at_start = 100 * pt;   // the reader keeps the last page's position at bop
    in.page.v_at_start = 700 * pt;
    in.glyph(100, 710, break_page);
    in.text("x\n");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].words.size(), 1u);
    const double bp = 72.0 / 72.27 * 2;
    EXPECT_NEAR(lines[0].words[0].box.left, 72.0, 1e-6);
    EXPECT_NEAR(lines[0].words[0].box.right, 72 + 5 * bp, 1e-6);
    EXPECT_NEAR(lines[0].words[0].baseline, 72 + 10 * bp, 1e-6);
    EXPECT_EQ(lines[0].page.index, 2u);
}

} // namespace
