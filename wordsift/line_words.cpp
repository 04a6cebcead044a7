/*
 * Collects placed glyphs and the text bytes written for them, tying each byte to a glyph number so
 * that each finished line can be split into words with boxes on the page. glyph_placed records
 * each glyph's position relative to its page start, and copies the page record when the page
 * changes. piece appends bytes to the current line, recording each byte's owning glyph, and a line
 * end calls end_line. end_line builds the words through word_at, hands the line to the callback,
 * then drops glyphs and pages that later bytes can no longer reach. Glyph numbers keep counting
 * across that trimming, and first_glyph_ gives the number of glyphs_[0].
 */
#include "line_words.h"

#include "fonts.h"

#include <algorithm>

namespace wordsift {

// Scales by num/den, then by mag/1000, then to big points; a magnification of 2000 doubles the
// result.
double bp_per_dvi_unit(const page_record &page)
{
    // num/den of 10^-7 m, magnified; a big point is 254000/72 of 10^-7 m.
    return double(page.num) / double(page.den) * (double(page.mag) / 1000.0) * (72.0 / 254000.0);
}

namespace {

constexpr unsigned word_breaks = break_word_space | break_line | break_page;

bool white(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n';
}

// A DVI position relative to the page's start, in the reader's 32-bit
// arithmetic.
std::int32_t on_page(std::int32_t at, std::int32_t start)
{
    // Subtracting as unsigned wraps instead of overflowing, and the result is read back as signed.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(at) - static_cast<std::uint32_t>(start));
}

} // namespace

void line_words_sink::glyph_placed(const text_origin &origin)
{
    std::uint32_t page = origin.page ? origin.page->index : 0;
    // Glyphs come in page order, so a page record is copied only when the page index changes; a
    // null page counts as index 0 with a default record.
    if (pages_.empty() || pages_.back().index != page)
        pages_.push_back(origin.page ? *origin.page : page_record());
    std::int32_t size = origin.font_ptr ? origin.font_ptr->scaled_size : 0;
    const page_record &p = pages_.back();
    glyphs_.push_back({on_page(origin.h, p.h_at_start), on_page(origin.v, p.v_at_start), origin.advance, size, page,
                       (origin.breaks & word_breaks) != 0, (origin.breaks & break_margin) != 0,
                       (origin.breaks & (break_line | break_page)) != 0});
}

const page_record &line_words_sink::page_of(std::uint32_t index) const
{
    // Searches from the newest page, the one most lookups need; an index not kept falls back to
    // the oldest page kept.
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it)
        if (it->index == index)
            return *it;
    return pages_.front();
}

void line_words_sink::piece(const unsigned char *bytes, std::size_t len, const text_origin &origin)
{
    // The origin is the last glyph placed, or the one about to be placed
    // when the text came from the spacing before it.
    std::uint64_t placed_count = first_glyph_ + glyphs_.size();
    const placed *last = glyphs_.empty() ? nullptr : &glyphs_.back();
    // By default the bytes belong to the next glyph, number placed_count, which is not yet placed.
    std::uint64_t glyph = placed_count;
    if (last && last->page == (origin.page ? origin.page->index : 0)) {
        const page_record &p = page_of(last->page);
        // Same page and position as the last glyph means the text came with that glyph, not from
        // the spacing before the next one.
        if (last->h == on_page(origin.h, p.h_at_start) && last->v == on_page(origin.v, p.v_at_start))
            glyph = placed_count - 1;
    }
    bool starts_word = (origin.breaks & word_breaks) != 0;
    // White space is remembered only while the origin stays on one glyph that starts a word.
    if (glyph != origin_glyph_ || !starts_word)
        space_seen_ = false;
    origin_glyph_ = glyph;
    last_origin_ = origin;
    for (std::size_t i = 0; i < len; i++) {
        unsigned char c = bytes[i];
        if (white(c))
            space_seen_ = true;
        if (!line_started_) {
            line_.text_page = origin.page ? *origin.page : page_record();
            line_started_ = true;
        }
        if (c == '\n') {
            end_line(true);
            continue;
        }
        line_.text.push_back(char(c));
        // Example: origin glyph 5 starts a word and no white space came yet, so the byte goes to
        // glyph 4, the end of the previous word.
        owner_.push_back(starts_word && !space_seen_ && glyph > 0 ? glyph - 1 : glyph);
    }
}

void line_words_sink::finish()
{
    // Text after the last line end goes out with ended false; an empty remainder is not handed
    // over.
    if (!line_.text.empty())
        end_line(false);
}

// The word of glyph number glyph: its text and box.
typeset_word line_words_sink::word_at(const std::string &text, std::uint64_t glyph) const
{
    typeset_word w;
    w.text = text;
    if (glyphs_.empty())
        return w;
    // Owners before the kept glyphs clamp to the oldest one, and owners past the end clamp to the
    // newest.
    std::size_t at =
        glyph < first_glyph_ ? 0 : std::size_t(std::min<std::uint64_t>(glyph - first_glyph_, glyphs_.size() - 1));
    std::size_t from = at, to = at + 1;
    // Walks back to the glyph that starts the word and forward to the next word start, so the box
    // spans every glyph of the word.
    while (from > 0 && !glyphs_[from].starts_word)
        from--;
    while (to < glyphs_.size() && !glyphs_[to].starts_word)
        to++;
    std::int64_t left = INT64_MAX, right = INT64_MIN, size = 0;
    for (std::size_t k = from; k < to; k++) {
        const placed &g = glyphs_[k];
        left = std::min(left, std::int64_t(g.h));
        right = std::max(right, std::int64_t(g.h) + g.advance);
        size = std::max(size, std::int64_t(g.size));
    }
    const page_record &page = page_of(glyphs_[at].page);
    double scale = bp_per_dvi_unit(page);
    w.margin = glyphs_[at].margin;
    w.starts_line = glyphs_[from].starts_line;
    w.page = page.index;
    w.count0 = page.counts[0];
    // The 72 bp puts the DVI origin one inch right and down; with a 10 bp font on baseline 100,
    // the box runs from 92.5 to 102.5.
    w.baseline = 72.0 + double(glyphs_[at].v) * scale;
    w.box.left = 72.0 + double(left) * scale;
    w.box.right = 72.0 + double(right) * scale;
    w.font_size = double(size) * scale;
    w.box.top = w.baseline - 0.75 * double(size) * scale;
    w.box.bottom = w.baseline + 0.25 * double(size) * scale;
    return w;
}

void line_words_sink::end_line(bool ended)
{
    const std::string &text = line_.text;
    line_.ended = ended;
    line_.words.clear();
    bool page_set = false;
    for (std::size_t i = 0; i < text.size();) {
        if (white(static_cast<unsigned char>(text[i]))) {
            i++;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !white(static_cast<unsigned char>(text[end])))
            end++;
        // The last byte decides the word's glyph, since the cascade writes a word's last bytes
        // last.
        line_.words.push_back(word_at(text.substr(i, end - i), owner_[end - 1]));
        line_.words.back().offset = i;
        if (!page_set && !glyphs_.empty()) {
            // Clamped into the kept range the same way word_at clamps.
            std::uint64_t g = std::max(owner_[end - 1], first_glyph_) - first_glyph_;
            line_.page = page_of(glyphs_[std::min<std::uint64_t>(g, glyphs_.size() - 1)].page);
            page_set = true;
        }
        i = end;
    }
    // A line holding only white space takes the page being read when it began.
    if (!page_set)
        line_.page = line_.text_page;
    on_line_(line_);
    line_started_ = false;
    line_.text.clear();
    owner_.clear();
    // What comes next belongs to the glyph of the current origin or later,
    // or to the word before it: the glyphs before that word are let go.
    if (origin_glyph_ > first_glyph_ + 1 && !glyphs_.empty()) {
        // Glyph origin_glyph_ - 1 may still own the next bytes, so trimming keeps everything from
        // the start of its word. Example: first_glyph_ 0, origin 10, and a word starting at glyph
        // 7 erase glyphs 0–6, and first_glyph_ becomes 7.
        std::size_t keep = std::size_t(std::min<std::uint64_t>(origin_glyph_ - 1 - first_glyph_, glyphs_.size() - 1));
        while (keep > 0 && !glyphs_[keep].starts_word)
            keep--;
        glyphs_.erase(glyphs_.begin(), glyphs_.begin() + std::ptrdiff_t(keep));
        first_glyph_ += keep;
        // Pages stay in arrival order, so the pages before the oldest kept glyph's page come off
        // the front.
        while (pages_.size() > 1 && pages_.front().index != glyphs_.front().page)
            pages_.erase(pages_.begin());
    }
}

} // namespace wordsift
