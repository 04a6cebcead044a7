// Rebuilding word spaces, line breaks and pages from glyph positions: the
// spacing symbols before each glyph, then the glyph's own symbols.
#pragma once

#include "fonts.h"
#include "glyph_runs.h"
#include "learnt_steps.h"
#include "ordered_worker.h"
#include "output.h"
#include "report.h"
#include "sink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace wordsift {

// How word spaces and line breaks are found.
enum class spacing_mode {
    // From fixed thresholds: a word space where the gap reaches the font's
    // space less its shrink, a line break where the vertical move reaches
    // 0.9 of its size.
    classic,
    // From what TeX did on the page: see spacing::lay_out_page.
    adaptive,
};

// A glyph, or a run of glyphs in one font, held until its page ends (the
// adaptive mode).
struct held_glyph {
    const font *f;
    std::int32_t h, v;
    std::int32_t end_h;      // h plus the width(s), moved or not
    std::int32_t code;       // a glyph's code
    // A run's codes as the reader loaded them: in file order, zero beyond
    // its length (the key of the remembered runs).
    std::uint64_t run_words[2];
    // The depth of the DVI position stack at the glyph, and the least depth
    // since the glyph before: TeX puts each box in a push and pop, so a
    // glyph of another line comes after a pop out of the line's box.
    std::uint16_t depth, floor;
    std::uint8_t run_len;    // a run's length; 0 for a glyph
    bool moved;              // the glyph moved h (set_char rather than put_char)
    std::uint8_t kind;       // held_plain, held_hyphen, held_hangs

    const unsigned char *run_codes() const { return reinterpret_cast<const unsigned char *>(run_words); }
};

// What the layout needs to know of a held glyph, found as it is held.
// held_plain: a glyph (or run) of a text font set left to right that can be
// no mark and holds no hyphen, which the layout's short path may take.
constexpr std::uint8_t held_plain = 1;
// It holds a hyphen ('-').
constexpr std::uint8_t held_hyphen = 2;
// A glyph that hangs below its reference point (see
// adaptive_metrics::baseline_drop).
constexpr std::uint8_t held_hangs = 4;

// Whether a mark below (see spacing::is_mark), dv below the glyph before
// it and with its middle at middle, stands under that glyph, which starts
// after start (as far as is known) and ends at end, and whose vertical
// threshold is vert. level: the mark may stand on the glyph's baseline.
inline bool stands_under(std::int64_t dv, std::int64_t middle, std::int64_t start, std::int64_t end,
                         std::int64_t vert, bool level)
{
    return (dv > 0 || (dv == 0 && level)) && dv < vert && middle < end && middle > start;
}

// A page's bop: its ten \count values and the position there.
struct page_opening {
    std::int32_t counts[10];
    std::int32_t h, v;
};

// How a batch of held glyphs ends (see held_batch).
enum class batch_end {
    part,       // a page's part of held_limit glyphs; the page goes on
    page,       // the page's eop
    document,   // the postamble
};

// What the adaptive mode's reader hands over to the layout: the glyphs held
// since the batch before, the pages begun meanwhile (mostly one, before the
// glyphs), and what ended the batch.
struct held_batch {
    std::unique_ptr<held_glyph[]> glyphs;   // room for spacing::held_limit, made when first filled
    std::size_t count = 0;
    std::vector<page_opening> openings;
    batch_end end = batch_end::part;
    // Its lines (see spacing::find_lines): the baseline of each glyph's
    // line, the glyphs that start one, and whether the first glyph does.
    std::vector<std::int32_t> baseline;
    std::vector<std::uint32_t> line_start;
    bool first_breaks = false;

    // Ready to be filled again. The memory of a large batch is given back
    // (it is made again when needed): with a layout thread, many batches
    // are in hand at once.
    void clear()
    {
        if (count > large) {
            glyphs.reset();
            baseline = std::vector<std::int32_t>();
            line_start = std::vector<std::uint32_t>();
        }
        count = 0;
        openings.clear();
    }
    static constexpr std::size_t large = 1 << 12;
};

class spacing {
public:
    // verbose: each page's number goes to the reporter as the page begins.
    // origin_sink: a sink that wants origins, for which origin is kept up to
    // date and which is told of each glyph placed; null for any other.
    // layout_thread: in the adaptive mode, pages are laid out by a thread of
    // their own while the reader reads on, when neither verbose nor
    // origin_sink asks for what happens in the order of the DVI file.
    spacing(learnt_steps &steps, glyph_runs &runs, page_state &page, text_origin &origin, text_sink *origin_sink,
            reporter &report, bool verbose, spacing_mode mode = spacing_mode::classic, bool layout_thread = false);

    spacing_mode mode() const { return mode_; }

    // START, before the first page.
    void start() { steps_.feed(sym_start); }

    // A glyph: code n of font f (null when no font is selected) at (h, v).
    // Returns h after it: moved by the glyph's width when move is set.
    __attribute__((always_inline)) std::int32_t glyph(const font *f, std::int32_t n, std::int32_t h,
                                                      std::int32_t v, bool move)
    {
        if (f && f->right_to_left && n >= 0 && n <= 255)
            return right_to_left_glyph(*f, unsigned(n), h, v, move);
        if (rtl_pending_)
            flush_right_to_left();
        if (f && f->marks && n >= 0 && n <= 255 && f->marks[n] && is_mark(*f, unsigned(n), h, v))
            return set_mark(*f, unsigned(n), h, v, move);
        before_glyph(f, h, v);
        if (n >= 0 && n <= 255 && f) {
            tell_placed(move ? f->width[n] : 0);
            feed_glyph_symbols(steps_, *f, unsigned(n));
            if (move)
                h = dvi_add(h, f->width[n]);
        }
        last_h_ = h;
        last_v_ = v;
        last_font_ = f;
        return h;
    }

    // held_hyphen for glyphs of font f that hold a hyphen, else held_plain
    // when they are plain (see held_plain); single: the code of a glyph on
    // its own, which may be a mark, or -1 for a run of more.
    static std::uint8_t text_kind(const font &f, int single, bool hyphen)
    {
        if (hyphen)
            return held_hyphen;
        return f.adaptive_plain && !(single >= 0 && f.marks && f.marks[single]) ? held_plain : 0;
    }

    // Whether runs of set_char codes may go to glyph_run (in a font whose
    // glyphs join quietly): runs are remembered.
    bool takes_runs() const { return runs_.enabled(); }

    // A run of set_char codes in font f from (h, v); returns h after it.
    __attribute__((always_inline)) std::int32_t glyph_run(const font &f, const glyph_run &r, std::int32_t h,
                                                          std::int32_t v)
    {
        if (r.len == 1 && f.marks && f.marks[r.codes[0]] && is_mark(f, r.codes[0], h, v))
            return set_mark(f, r.codes[0], h, v, true);
        before_glyph(&f, h, v);
        h = runs_.set(f, r, h);
        last_h_ = h;
        last_v_ = v;
        last_font_ = &f;
        return h;
    }

    // The adaptive mode's glyph and glyph_run: the glyphs are held until
    // the page ends, when spaces and line breaks are decided from the whole
    // of each line.
    // depth: that of the DVI position stack.
    std::int32_t held_glyph_at(const font *f, std::int32_t n, std::int32_t h, std::int32_t v, bool move, int depth)
    {
        held_glyph &g = new_held();
        note_depth(g, depth);
        g.f = f;
        g.h = h;
        g.v = v;
        g.code = n;
        g.run_words[0] = g.run_words[1] = 0;
        g.run_len = 0;
        g.moved = move;
        std::uint8_t kind = 0;
        std::int32_t width = 0;
        if (f && n >= 0 && n <= 255) {
            width = f->width[n];
            kind = text_kind(*f, n, n == hyphen_code);
            if (f->adaptive && f->adaptive->baseline_drop[n] != 0)
                kind |= held_hangs;
        }
        g.kind = kind;
        g.end_h = dvi_add(h, width);
        return move ? g.end_h : h;
    }
    std::int32_t held_run_at(const font &f, const wordsift::glyph_run &r, std::int32_t h, std::int32_t v, int depth)
    {
        held_glyph &g = new_held();
        note_depth(g, depth);
        g.f = &f;
        g.h = h;
        g.v = v;
        g.code = 0;
        g.run_len = std::uint8_t(r.len);
        g.moved = true;
        g.run_words[0] = r.lo;
        g.run_words[1] = r.hi;
        g.kind = text_kind(f, r.len == 1 ? r.codes[0] : -1, run_holds(r, hyphen_code));
        g.end_h = dvi_add(h, run_width(f, r));
        return g.end_h;
    }

    // Font f has been selected: a run of right-to-left glyphs ends before
    // the glyphs of a font without them (which alone give runs of glyphs,
    // so glyph_run need not look).
    void font_selected(const font *f)
    {
        // (In the adaptive mode the layout holds such runs, on its own
        // thread.)
        if (mode_ == spacing_mode::classic && rtl_pending_ && f && !f->right_to_left)
            flush_right_to_left();
    }

    // A pop has left the DVI position stack this deep (the adaptive mode).
    void popped(int depth)
    {
        if (depth < reading_.floor)
            reading_.floor = depth;
    }

    // The preamble's units and magnification, kept on the page record.
    void units(std::int32_t num, std::int32_t den, std::int32_t mag)
    {
        page_.record.num = num;
        page_.record.den = den;
        page_.record.mag = mag;
    }

    // bop with its ten \count values and the position there; eop; the
    // postamble (which returns once the whole text has gone to the cascade).
    void page_start(const std::int32_t counts[10], std::int32_t h, std::int32_t v);
    void page_end();
    void end_of_document();
    // After a failure: what is held goes on to the cascade, without the end
    // of the input.
    void salvage();

    // Waits until the layout thread, if any, has laid out every page handed
    // over (before anything else writes to the output).
    void catch_up()
    {
        if (worker_)
            worker_->drain();
    }

    // The pages begun so far (once the document is done).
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
        unsigned symbol = spacing_symbol(f, h, v);
        if (track_origins_)
            note_origin(f, h, v, symbol);
        if (symbol != no_symbol)
            steps_.feed(symbol);
    }
    __attribute__((always_inline)) unsigned spacing_symbol(const font *f, std::int32_t h, std::int32_t v) const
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
        return symbol;
    }

    void note_origin(const font *f, std::int32_t h, std::int32_t v, unsigned symbol);
    // How far a held glyph from h to end_h moves h: not at all unless it
    // moved.
    static std::int32_t moved_by(std::int32_t h, std::int32_t end_h, bool moved)
    {
        return moved ? std::int32_t(std::uint32_t(end_h) - std::uint32_t(h)) : 0;
    }
    // A sink that wants origins is told of the glyph at origin_, which moves
    // h by advance.
    void tell_placed(std::int32_t advance)
    {
        if (track_origins_) {
            origin_.advance = advance;
            origin_sink_->glyph_placed(origin_);
        }
    }

    // Whether code of font f at (h, v), a glyph that can be a mark, is one.
    // A mark below (TeX's \d, \b, a comma below) lies lower than the glyph
    // before (or, overlaid as TeX's \c does, on its baseline), by less than
    // a line, with its middle within an em before where that glyph ended. A
    // mark above (the comma of ģ, a left quote) is raised above the glyph
    // before, by less than a line, in a smaller size: the letter under it
    // comes after it.
    bool is_mark(const font &f, unsigned code, std::int32_t h, std::int32_t v) const
    {
        if (!last_font_)
            return false;
        std::int64_t dv = std::int64_t(v) - last_v_;
        if (f.marks[code] & mark_above)
            return dv < 0 && -dv < last_font_->vert_space && f.scaled_size < last_font_->scaled_size;
        return stands_under(dv, std::int64_t(h) + f.width[code] / 2, std::int64_t(last_h_) - last_font_->scaled_size,
                            last_h_, last_font_->vert_space, f.marks[code] & mark_level);
    }
    // A mark: its symbol goes to the cascade in place of the glyph's. A
    // mark below has no spacing symbol before it, and the glyph before stays
    // the one the next glyph's gap is measured from; a mark above is spaced
    // as any glyph.
    std::int32_t set_mark(const font &f, unsigned code, std::int32_t h, std::int32_t v, bool move)
    {
        unsigned mark = f.marks[code];
        if (!(mark & mark_above)) {
            feed_mark(f, code, mark);
            return move ? dvi_add(h, f.width[code]) : h;
        }
        before_glyph(&f, h, v);
        tell_placed(move ? f.width[code] : 0);
        feed_mark(f, code, mark);
        return set_after(f, code, h, v, move);
    }
    // The symbols of mark (see font::marks) that code of font f stands for.
    void feed_mark(const font &f, unsigned code, unsigned mark)
    {
        if (mark & mark_own)
            feed_glyph_symbols(steps_, f, code);
        else
            steps_.feed(mark & ~mark_flags);
    }
    // Code of font f, set at (h, v), is the glyph before the next one;
    // returns h after it.
    std::int32_t set_after(const font &f, unsigned code, std::int32_t h, std::int32_t v, bool move)
    {
        if (move)
            h = dvi_add(h, f.width[code]);
        last_h_ = h;
        last_v_ = v;
        last_font_ = &f;
        return h;
    }

    // Glyphs of a right-to-left script (see font::right_to_left): TeX
    // writes them in the order they stand on the line, left to right, so
    // they are held until their run ends and then handed on in reverse, a
    // glyph with the marks set back over it (its points) as one.
    struct rtl_glyph {
        const font *f;
        std::int32_t h, v, end_h;
        unsigned code;
        unsigned symbol;   // the spacing symbol before it (or no_symbol)
        bool moved;
    };
    std::int32_t right_to_left_glyph(const font &f, unsigned code, std::int32_t h, std::int32_t v, bool move)
    {
        hold_right_to_left(f, code, h, v, move, spacing_symbol(&f, h, v));
        return set_after(f, code, h, v, move);
    }
    __attribute__((noinline)) void hold_right_to_left(const font &f, unsigned code, std::int32_t h, std::int32_t v,
                                                      bool move, unsigned symbol);
    __attribute__((noinline)) void flush_right_to_left();
    std::vector<rtl_glyph> rtl_;
    bool rtl_pending_ = false;
    static constexpr std::size_t rtl_limit = 1 << 12;

    // A page of more than held_limit glyphs (or runs) is laid out in parts
    // of that many, so that memory stays bounded whatever a DVI file holds
    // (its parts have no running heads or footers).
    static constexpr std::size_t held_limit = 1 << 16;
    void open_page(const page_opening &o);
    void open_pages(held_batch &b);
    void lay_out_page();
    std::size_t lay_out_plain(std::size_t i, std::size_t line_end);
    __attribute__((noinline)) void find_lines(held_batch &b);
    void take_lines(held_batch &b);
    // The reader's batch so far goes to the layout, which lays it out before
    // it hands on how it ends; the reader goes on with the next batch.
    __attribute__((noinline)) void hand_over(batch_end end);
    void lay_out_batch(held_batch &b);
    // The next place in the batch being filled, every field of which the
    // caller sets.
    held_glyph &new_held()
    {
        if (reading_.count == held_limit)
            hand_over(batch_end::part);
        return reading_.glyphs[reading_.count++];
    }
    // The batch the reader fills.
    held_batch *filling();
    // What the reader changes at every glyph, on a cache line of its own:
    // with a layout thread, sharing one with what that thread reads would
    // slow both down. The glyphs of the batch being filled and how many so
    // far; the depth of the DVI position stack that the last pop left.
    // The baseline and vertical threshold of the last line found (see
    // find_lines).
    struct alignas(64) reader_state {
        held_glyph *glyphs = nullptr;
        std::size_t count = 0;
        int floor = 0;
        std::int64_t line_base = 0, line_limit = 0;
    } reading_;
    bool page_split_ = false;
    void note_depth(held_glyph &g, int depth)
    {
        g.depth = std::uint16_t(depth);
        g.floor = std::uint16_t(reading_.floor < depth ? reading_.floor : depth);
        reading_.floor = depth;
    }
    // A held glyph's symbols, or (mark not 0) the mark it stands for.
    void feed_held(const held_glyph &g, unsigned mark = 0);
    // What a line of the held page shows, to find running heads and
    // footers: a key of its glyphs but digits, how many digits and other
    // glyphs it has.
    struct line_look {
        std::uint64_t key = 0, digit_key = 0;
        unsigned digits = 0, others = 0;
    };
    line_look look_of_line(std::size_t line) const;
    void find_margins(std::size_t &head, std::size_t &foot);
    std::string letters_from(std::size_t i, int k, int step, std::size_t line_from, std::size_t line_to) const;
    std::pair<std::size_t, std::size_t> line_around(std::size_t i) const;
    __attribute__((noinline)) void note_compounds(std::size_t i);
    bool line_end_hyphen_letters(std::size_t i, std::string &before, std::string &after) const;
    // Rare cases, kept out of the layout's loop so that its common path stays
    // short.
    __attribute__((noinline)) bool keeps_line_end_hyphen(std::size_t i) const;
    __attribute__((noinline)) bool drops_line_end_hyphen(std::size_t i) const;
    bool page_has_word(const std::string &word) const;
    __attribute__((noinline)) void feed_before_hyphen(const held_glyph &g);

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
    spacing_mode mode_;
    // The adaptive mode: the glyphs being laid out (a page, or a part of
    // one), and each one's estimated line baseline.
    const held_glyph *held_ = nullptr;
    std::size_t held_count_ = 0;
    std::vector<std::int32_t> baseline_;
    std::vector<std::uint32_t> line_start_;
    bool first_breaks_ = false;
    // Compounds seen written with their hyphen inside a line (their letters
    // around it), up to a limit.
    static constexpr std::size_t compound_limit = 1 << 16;
    std::unordered_set<std::string> compounds_;
    // The first and last lines of the pages before.
    static constexpr unsigned margin_memory = 4;
    line_look recent_heads_[margin_memory] = {}, recent_feet_[margin_memory] = {};
    // The last glyph of the page before (no font: none yet).
    held_glyph carried_glyph_{};
    // The batch laid out where it is read, without a layout thread.
    held_batch own_batch_;
    // The layout thread, if any: last, so that it stops before the rest goes.
    std::unique_ptr<ordered_worker<held_batch>> worker_;
};

} // namespace wordsift
