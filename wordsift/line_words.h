// Typeset lines and their words: a text sink that gathers the pieces of a
// conversion into lines of text, each word with its box on the page, for
// outputs that say where text stands (source lines, JSON, spell checking).
#pragma once

#include "sink.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wordsift {

// A rectangle in big points from the page's top-left corner (the DVI
// origin lies one inch right of and below it), y growing downwards.
struct page_box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct typeset_word {
    std::string text;          // the bytes of the text output between white space
    page_box box;              // the glyphs' advances; from ¾ of the font size above the baseline to ¼ below
    double baseline = 0;       // big points from the top of the page
    double font_size = 0;      // big points: the largest of its glyphs' fonts
    // Where the source places it (set by source_lines::place): the file,
    // empty when not known, and its line.
    std::string file;
    int line = 0;
    // A running head or footer of its page (break_margin: the adaptive
    // spacing finds them).
    bool margin = false;
    // Its glyphs begin a typeset line (a line of the text output can hold
    // several, where the tables join a word hyphenated at a line end).
    bool starts_line = false;
    std::size_t offset = 0;    // where its text starts in the line's text
    std::uint32_t page = 0;    // the physical page of its glyphs, and that page's \count0
    std::int32_t count0 = 0;
};

struct typeset_line {
    page_record page;          // the page of its first word (or first byte)
    // The page being read when its first byte was written: the page that
    // -n prints.
    page_record text_page;
    std::string text;          // as the text output gives it, without the line end
    bool ended = true;         // false for text after the last line end
    std::vector<typeset_word> words;
};

// Hands each line of text to on_line as its line end arrives (and what
// follows the last one at finish()). The text is that of the text output
// without -n prefixes; words are split at spaces, tabs, form feeds and
// carriage returns.
//
// A word's box is that of the glyphs between word spaces (or line or page
// breaks) that its text came from. Text reaches the sink later than the
// glyphs it stands for: the cascade writes a word's last bytes when the
// glyph after them arrives. So a byte belongs to the glyph of its piece's
// origin, except that bytes written with the first glyph of a word before
// any white space belong to the glyph before it.
class line_words_sink : public text_sink {
public:
    explicit line_words_sink(std::function<void(typeset_line &)> on_line) : on_line_(std::move(on_line)) {}
    bool wants_origins() const override { return true; }
    void glyph_placed(const text_origin &origin) override;
    void write(const unsigned char *bytes, std::size_t len) override { piece(bytes, len, last_origin_); }
    void piece(const unsigned char *bytes, std::size_t len, const text_origin &origin) override;
    // Hands over the text after the last line end, if any.
    void finish();

private:
    // A glyph placed, in DVI units.
    struct placed {
        std::int32_t h, v, advance, size;
        std::uint32_t page;   // physical page
        bool starts_word;     // a word space, line or page break comes before it
        bool margin;          // in a running head or footer
        bool starts_line;     // a line or page break comes before it
    };
    void end_line(bool ended);
    const page_record &page_of(std::uint32_t index) const;
    typeset_word word_at(const std::string &text, std::uint64_t glyph) const;

    std::function<void(typeset_line &)> on_line_;
    text_origin last_origin_;
    std::vector<placed> glyphs_;          // glyphs_[0] is glyph number first_glyph_
    std::uint64_t first_glyph_ = 0;
    std::vector<page_record> pages_;      // the pages of the glyphs kept
    // The glyph of the bytes that come now, and whether white space was
    // written since the origin last changed.
    std::uint64_t origin_glyph_ = 0;
    bool space_seen_ = false;
    bool line_started_ = false;           // a byte of the current line has come
    typeset_line line_;
    std::vector<std::uint64_t> owner_;    // for each byte of line_.text, its glyph
};

// Big points per DVI unit of a page record's DVI file.
double bp_per_dvi_unit(const page_record &page);

} // namespace wordsift
