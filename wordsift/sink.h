// Where converted text goes, and where each piece of it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wordsift {

struct font;

// A physical page of the DVI file.
struct page_record {
    std::uint32_t index = 0;          // 1 for the first page; 0 before it
    std::int32_t counts[10] = {};     // \count0 to \count9 as the page's bop gives them
    // The DVI file's units and magnification (its preamble), for sinks
    // that place text on the page: a DVI unit is num/den * mag/1000 of
    // 10^-7 m.
    std::int32_t num = 25400000, den = 473628672, mag = 1000;
    // The position at the page's bop. The reader does not reset it there,
    // so a position on the page is the DVI position less this one.
    std::int32_t h_at_start = 0, v_at_start = 0;
};

// The page's numbers as -n prints them: the \count values up to the last
// one that is not zero, joined by dots.
std::string page_number_text(const std::int32_t counts[10]);

// What comes before a piece of text (bits of text_origin::breaks).
enum text_break : unsigned {
    break_word_space = 1,   // the spacing rules put a word space before its glyph
    break_line = 2,         // a line break
    break_page = 4,         // a page ended since the glyph before
    // The glyph is in a running head or footer of its page, which the
    // adaptive spacing keeps out of the running text: it writes them only
    // for a sink that wants origins, in their place, marked with this bit.
    break_margin = 8,
};

// Where a piece of text came from: the glyph whose symbols started the
// cascade's step that wrote it (text a rule delays, such as a ligature,
// comes with the glyph that completed the rule). The page record is valid
// while the sink is called: a sink copies what it keeps.
struct text_origin {
    const page_record *page = nullptr;
    std::int32_t h = 0, v = 0;       // DVI position of the glyph
    std::int32_t advance = 0;        // how far the glyph moved h
    const font *font_ptr = nullptr;  // null before any font is selected
    unsigned breaks = 0;             // text_break bits
};

// Receives the text of a conversion. A sink that wants origins gets each
// piece through piece(); any other gets the bytes in chunks through write().
class text_sink {
public:
    virtual ~text_sink() = default;
    virtual bool wants_origins() const { return false; }
    virtual void write(const unsigned char *bytes, std::size_t len) = 0;
    virtual void piece(const unsigned char *bytes, std::size_t len, const text_origin &origin)
    {
        (void)origin;
        write(bytes, len);
    }
    // A sink that wants origins is told of each glyph as it is placed
    // (origin then has its advance): after any text that the spacing before
    // the glyph wrote, before the glyph's own.
    virtual void glyph_placed(const text_origin &origin) { (void)origin; }
    // The text written so far should reach its reader now: a line ended on
    // a terminal, or a message is about to follow on standard error.
    virtual void flush() {}
};

} // namespace wordsift
