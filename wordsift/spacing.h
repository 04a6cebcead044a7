// Rebuilding word spaces, line breaks and pages from glyph positions: the
// spacing symbols before each glyph, then the glyph's own symbols.
#pragma once

#include "fonts.h"
#include "glyph_runs.h"
#include "learnt_steps.h"
#include "output.h"
#include "report.h"
#include "sink.h"

#include <cstdint>

namespace wordsift {

class spacing {
public:
    // verbose: each page's number goes to the reporter as the page begins.
    // origin_sink: a sink that wants origins, for which origin is kept up to
    // date and which is told of each glyph placed; null for any other.
    spacing(learnt_steps &steps, glyph_runs &runs, page_state &page, text_origin &origin, text_sink *origin_sink,
            reporter &report, bool verbose);

    // START, before the first page.
    void start() { steps_.feed(sym_start); }

    // A glyph: code n of font f (null when no font is selected) at (h, v).
    // Returns h after it: moved by the glyph's width when move is set.
    __attribute__((always_inline)) std::int32_t glyph(const font *f, std::int32_t n, std::int32_t h,
                                                      std::int32_t v, bool move)
    {
        before_glyph(f, h, v);
        if (n >= 0 && n <= 255 && f) {
            if (track_origins_) {
                origin_.advance = move ? f->width[n] : 0;
                origin_sink_->glyph_placed(origin_);
            }
            feed_glyph_symbols(steps_, *f, unsigned(n));
            if (move)
                h = dvi_add(h, f->width[n]);
        }
        last_h_ = h;
        last_v_ = v;
        last_font_ = f;
        return h;
    }

    // Whether runs of set_char codes may go to glyph_run (in a font whose
    // glyphs join quietly): runs are remembered.
    bool takes_runs() const { return runs_.enabled(); }

    // A run of set_char codes in font f from (h, v); returns h after it.
    __attribute__((always_inline)) std::int32_t glyph_run(const font &f, const glyph_run &r, std::int32_t h,
                                                          std::int32_t v)
    {
        before_glyph(&f, h, v);
        h = runs_.set(f, r, h);
        last_h_ = h;
        last_v_ = v;
        last_font_ = &f;
        return h;
    }

    // The preamble's units and magnification, kept on the page record.
    void units(std::int32_t num, std::int32_t den, std::int32_t mag)
    {
        page_.record.num = num;
        page_.record.den = den;
        page_.record.mag = mag;
    }

    // bop with its ten \count values and the position there; eop; the
    // postamble.
    void page_start(const std::int32_t counts[10], std::int32_t h, std::int32_t v);
    void page_end();
    void end_of_document() { steps_.end_of_input(); }

    // The pages begun so far.
    std::uint32_t pages() const { return page_.record.index; }

private:
    // Comparisons are made in 64 bits, so that negating a threshold or
    // taking the size of a vertical distance cannot overflow.
    static bool word_gap(const font *f, std::int64_t dh)
    {
        return dh >= f->word_space || dh <= -std::int64_t(f->back_space);
    }

    // The spacing symbol before a glyph in font f at (h, v), from the
    // distance to where the previous glyph ended.
    __attribute__((always_inline)) void before_glyph(const font *f, std::int32_t h, std::int32_t v)
    {
        std::int32_t dh32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) - static_cast<std::uint32_t>(last_h_));
        std::int32_t dv32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(last_v_));
        std::int64_t dv = dv32 < 0 ? -std::int64_t(dv32) : std::int64_t(dv32);

        // Mostly the previous glyph was in the same font, whose tests need
        // to be made once only.
        unsigned symbol = no_symbol;
        if (f && f == last_font_) {
            if (dv >= f->vert_space)
                symbol = sym_newline;
            else if (word_gap(f, dh32))
                symbol = sym_wordspace;
        } else {
            const font *other = last_font_;
            if ((f && dv >= f->vert_space) || (other && dv >= other->vert_space))
                symbol = sym_newline;
            else if ((f && word_gap(f, dh32)) || (other && word_gap(other, dh32)))
                symbol = sym_wordspace;
        }
        if (track_origins_)
            note_origin(f, h, v, symbol);
        if (symbol != no_symbol)
            steps_.feed(symbol);
    }

    void note_origin(const font *f, std::int32_t h, std::int32_t v, unsigned symbol);

    // Whether the origins of text are kept up to date: only a sink that
    // wants them pays for them.
    bool track_origins_;
    text_sink *origin_sink_;
    learnt_steps &steps_;
    glyph_runs &runs_;
    page_state &page_;
    text_origin &origin_;
    reporter &report_;
    bool verbose_;
    std::int32_t last_h_ = 0, last_v_ = 0;
    const font *last_font_ = nullptr;
    unsigned pending_breaks_ = 0;
};

} // namespace wordsift
