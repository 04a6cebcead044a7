#include "spacing.h"

#include <algorithm>
#include <cstdio>

namespace wordsift {

std::string page_number_text(const std::int32_t counts[10])
{
    int j = 9;
    while (j > 0 && counts[j] == 0)
        j--;
    std::string number;
    for (int i = 0; i <= j; i++) {
        char text[16];
        std::snprintf(text, sizeof text, i ? ".%ld" : "%ld", long(counts[i]));
        number += text;
    }
    return number;
}

spacing::spacing(learnt_steps &steps, glyph_runs &runs, page_state &page, text_origin &origin,
                 text_sink *origin_sink, reporter &report, bool verbose, spacing_mode mode, bool layout_thread)
    : track_origins_(origin_sink != nullptr), origin_sink_(origin_sink), steps_(steps), runs_(runs), page_(page),
      origin_(origin), report_(report), verbose_(verbose), mode_(mode)
{
    if (mode_ != spacing_mode::adaptive)
        return;
    // The pages read ahead hold at most a few times held_limit glyphs, so
    // that memory stays bounded.
    if (layout_thread && !track_origins_ && !verbose_)
        worker_.reset(new ordered_worker<held_batch>([this](held_batch &b) { lay_out_batch(b); }, 4 * held_limit));
    reading_.glyphs = filling()->glyphs.get();
}

held_batch *spacing::filling()
{
    held_batch *b = worker_ ? &worker_->filling() : &own_batch_;
    if (!b->glyphs)
        b->glyphs.reset(new held_glyph[held_limit]);
    return b;
}

void spacing::note_origin(const font *f, std::int32_t h, std::int32_t v, unsigned symbol)
{
    origin_.h = h;
    origin_.v = v;
    origin_.font_ptr = f;
    origin_.advance = 0;
    origin_.breaks = pending_breaks_;
    if (symbol == sym_newline)
        origin_.breaks |= break_line;
    else if (symbol == sym_wordspace)
        origin_.breaks |= break_word_space;
    pending_breaks_ = 0;
}

void spacing::page_start(const std::int32_t counts[10], std::int32_t h, std::int32_t v)
{
    reading_.floor = 0;
    page_opening o;
    for (int i = 0; i < 10; i++)
        o.counts[i] = counts[i];
    o.h = h;
    o.v = v;
    // The layout thread opens the page when it comes to it: the page
    // before may still be being written.
    if (worker_)
        filling()->openings.push_back(o);
    else
        open_page(o);
}

void spacing::open_page(const page_opening &o)
{
    page_.record.index++;
    page_.record.h_at_start = o.h;
    page_.record.v_at_start = o.v;
    for (int i = 0; i < 10; i++)
        page_.record.counts[i] = o.counts[i];
    origin_.page = &page_.record;

    page_.number = page_number_text(o.counts);
    if (verbose_)
        report_.page_started(page_.number);
}

void spacing::page_end()
{
    if (mode_ == spacing_mode::adaptive) {
        hand_over(batch_end::page);
        return;
    }
    salvage();
    pending_breaks_ |= break_page;
    steps_.feed(sym_newpage);
}

void spacing::hand_over(batch_end end)
{
    held_batch *b = filling();
    b->count = reading_.count;
    b->end = end;
    reading_.count = 0;
    if (b->count > 0)
        find_lines(*b);
    if (worker_)
        worker_->hand_over(b->count);
    else
        lay_out_batch(*b);   // where it fails on the way, held_count_ keeps the glyphs for salvage
    reading_.glyphs = filling()->glyphs.get();
}

// The pages that batch b begins are opened (the page record, the page
// number), in the order they began.
void spacing::open_pages(held_batch &b)
{
    for (const page_opening &o : b.openings)
        open_page(o);
    b.openings.clear();
}

// The layout takes over batch b's glyphs and lines (and gives it its last
// lines' vectors, to be filled again).
void spacing::take_lines(held_batch &b)
{
    held_ = b.glyphs.get();
    held_count_ = b.count;
    baseline_.swap(b.baseline);
    line_start_.swap(b.line_start);
    first_breaks_ = b.first_breaks;
}

void spacing::lay_out_batch(held_batch &b)
{
    open_pages(b);
    take_lines(b);
    switch (b.end) {
    case batch_end::part:
        page_split_ = true;
        lay_out_page();
        break;
    case batch_end::page:
        lay_out_page();
        page_split_ = false;
        // The page's end is not part of its footer.
        origin_.breaks &= ~unsigned(break_margin);
        pending_breaks_ |= break_page;
        steps_.feed(sym_newpage);
        break;
    case batch_end::document:
        lay_out_page();
        steps_.end_of_input();
        break;
    }
    b.clear();
}

void spacing::hold_right_to_left(const font &f, unsigned code, std::int32_t h, std::int32_t v, bool move,
                                 unsigned symbol)
{
    // A line's run ends with it. Memory stays bounded whatever a DVI file
    // holds: a run of more than rtl_limit glyphs on one line (none that TeX
    // sets) is handed on in parts.
    if (rtl_pending_ && (symbol == sym_newline || rtl_.size() >= rtl_limit))
        flush_right_to_left();
    std::int32_t end_h = dvi_add(h, f.width[code]);
    rtl_.push_back(rtl_glyph{&f, h, v, end_h, code, symbol, move});
    rtl_pending_ = true;
}

// The held run in reverse: the spacing symbol before it first, then the
// glyphs from the last one on, each with the spacing symbol that stood
// before it going after it. A glyph set back over the one before it with no
// spacing symbol between (a point over or under a letter) stays after that
// letter.
void spacing::flush_right_to_left()
{
    rtl_pending_ = false;
    std::size_t n = rtl_.size();
    std::size_t end = n;
    unsigned before = rtl_[0].symbol;
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && rtl_[start].symbol == no_symbol && rtl_[start].h < rtl_[start - 1].end_h)
            start--;
        for (std::size_t k = start; k < end; k++) {
            const rtl_glyph &g = rtl_[k];
            unsigned symbol = k == start ? before : no_symbol;
            if (track_origins_)
                note_origin(g.f, g.h, g.v, symbol);
            if (symbol != no_symbol)
                steps_.feed(symbol);
            tell_placed(moved_by(g.h, g.end_h, g.moved));
            feed_glyph_symbols(steps_, *g.f, g.code);
        }
        before = start > 0 ? rtl_[start].symbol : no_symbol;
        end = start;
    }
    rtl_.clear();
}

// What the spacing stage holds goes on to the cascade: a right-to-left run,
// the adaptive mode's page so far. Also at each page's end and at the end
// of the document in the classic mode.
void spacing::salvage()
{
    if (mode_ != spacing_mode::adaptive) {
        if (rtl_pending_)
            flush_right_to_left();
        return;
    }
    if (worker_) {
        // The pages handed over come first; after a failure of the layout
        // the text ends where it failed.
        worker_->drain();
        if (worker_->failed())
            return;
    }
    held_batch *b = filling();
    open_pages(*b);
    // The glyphs read since the last batch, or else those of a layout that
    // failed on the way (none once one is done).
    if (reading_.count > 0) {
        b->count = reading_.count;
        reading_.count = 0;
        find_lines(*b);
        take_lines(*b);
    }
    lay_out_page();
}

void spacing::end_of_document()
{
    if (mode_ == spacing_mode::adaptive) {
        hand_over(batch_end::document);
        if (worker_)
            worker_->finish();
        return;
    }
    salvage();
    steps_.end_of_input();
}

namespace {

std::int64_t distance(std::int64_t a, std::int64_t b)
{
    return a < b ? b - a : a - b;
}

// The baseline of the line a glyph stands on, as far as the glyph alone
// tells: below its reference point for a raised big operator or radical.
std::int64_t own_baseline(const held_glyph &g)
{
    std::int64_t v = g.v;
    if (g.kind & held_hangs)
        v += g.f->adaptive->baseline_drop[g.code];
    return v;
}

std::int64_t vert_space_of(const held_glyph &g)
{
    return g.f ? g.f->vert_space : 0;
}

// Where the last glyph of a run (or a glyph) starts.
std::int64_t last_start(const held_glyph &g)
{
    if (g.run_len == 0)
        return g.h;
    return std::int64_t(g.end_h) - g.f->width[g.run_codes()[g.run_len - 1]];
}

// Whether glyph a is set higher than b by a quarter of b's size: a
// superscript or footnote mark beside text.
bool above(const held_glyph &a, const held_glyph &b)
{
    return std::int64_t(b.v) - a.v > vert_space_of(b) / 4;
}

// Whether a and b share some horizontal extent.
bool overlaps(const held_glyph &a, const held_glyph &b)
{
    return a.h < b.end_h && b.h < a.end_h;
}

// Whether accent a is set over the glyph b after it: TeX sets an accent,
// then moves back to set the letter under it, so that the middle of the
// accent lies over the letter, at the letter's baseline or, over a capital,
// a little higher.
// (Worked out without branches: on the layout's short path whether a
// glyph is kerned back into the one before is as good as random.)
__attribute__((always_inline)) inline bool accent_over(const held_glyph &a, const held_glyph &b)
{
    std::int64_t middle = (std::int64_t(a.h) + a.end_h) / 2;
    return (b.h < a.end_h) & (middle >= b.h) & (middle <= b.end_h) & (distance(a.v, b.v) * 2 < vert_space_of(b));
}

// Where the glyph held[i] begins as far as spaces go: at the letter under
// it when it is an accent (TeX merges the accent's kern with the space
// before it). next_in_line: held[i + 1] is of the same line.
std::int64_t word_start(const held_glyph *held, std::size_t i, bool next_in_line)
{
    const held_glyph &g = held[i];
    if (next_in_line && held[i + 1].h < g.h && accent_over(g, held[i + 1]))
        return held[i + 1].h;
    return g.h;
}

// The mark that glyph g can be (see font::marks), else 0: looked up for
// every glyph, so kept short.
inline unsigned mark_of(const held_glyph &g)
{
    if (g.run_len > 1 || !g.f || !g.f->marks)
        return 0;
    unsigned code = g.run_len ? g.run_codes()[0] : unsigned(g.code);
    return code <= 255 ? g.f->marks[code] : 0;
}

// Whether g, a mark below, is set under the glyph p before it (see
// spacing::is_mark).
__attribute__((noinline)) bool mark_under(const held_glyph &p, const held_glyph &g)
{
    if (!p.f)
        return false;
    std::int64_t width = g.f->width[g.run_len ? g.run_codes()[0] : unsigned(g.code)];
    return stands_under(std::int64_t(g.v) - p.v, std::int64_t(g.h) + width / 2, last_start(p), p.end_h,
                        p.f->vert_space, mark_of(g) & mark_level);
}

// Whether g, a mark above, is set over the glyph after it, raised and
// smaller, as an accent (the comma above of ģ).
__attribute__((noinline)) bool mark_over(const held_glyph &g, const held_glyph &next)
{
    return next.f && g.v < next.v && g.f->scaled_size < next.f->scaled_size && accent_over(g, next);
}

// Whether g is a glyph of a right-to-left font (see font::right_to_left;
// such a font gives no runs).
inline bool right_to_left(const held_glyph &g)
{
    return g.f && g.f->right_to_left && g.run_len == 0 && g.code >= 0 && g.code <= 255;
}

// The run that a held glyph with run_len > 0 stands for.
glyph_run run_of(const held_glyph &g)
{
    glyph_run r;
    r.codes = g.run_codes();
    r.len = g.run_len;
    r.lo = g.run_words[0];
    r.hi = g.run_words[1];
    return r;
}

std::int32_t tight_space_of(const held_glyph &g)
{
    return g.f && g.f->adaptive ? g.f->adaptive->tight_space : INT32_MAX;
}

// The italic correction that TeX puts after a letter of a formula.
std::int32_t formula_italic(const held_glyph &g)
{
    if (!g.f || !g.f->adaptive || !g.f->adaptive->math)
        return 0;
    if (g.run_len > 0)
        return g.f->adaptive->italic[g.run_codes()[g.run_len - 1]];
    return g.code >= 0 && g.code <= 255 ? g.f->adaptive->italic[g.code] : 0;
}

// Whether glyph b, set after a, stands apart from it as a word of its own
// would: a gap of a word space, or a move back before it.
bool spaced_apart(const held_glyph &a, const held_glyph &b)
{
    return std::int64_t(b.h) - a.end_h >= std::min(tight_space_of(a), tight_space_of(b)) || b.h < a.h;
}

bool text_font(const held_glyph &g)
{
    return g.f && g.f->adaptive_text;
}

bool is_letter(unsigned c)
{
    return ((c | 32) >= 'a' && (c | 32) <= 'z');
}

bool is_capital(unsigned c)
{
    return c >= 'A' && c <= 'Z';
}

unsigned code_at(const held_glyph &g, unsigned k)
{
    return g.run_len ? g.run_codes()[k] : unsigned(g.code);
}

unsigned code_count(const held_glyph &g)
{
    return g.run_len ? g.run_len : 1;
}

} // namespace

__attribute__((always_inline)) inline void spacing::feed_held(const held_glyph &g, unsigned mark)
{
    if (g.run_len > 0 && !mark) {
        runs_.set(*g.f, run_of(g), g.h);
    } else if (g.f && (mark || (g.code >= 0 && g.code <= 255))) {
        tell_placed(moved_by(g.h, g.end_h, g.moved));
        if (mark)
            steps_.feed(mark);
        else
            feed_glyph_symbols(steps_, *g.f, unsigned(g.code));
    }
}

namespace {

// The glyphs of find_lines from i on, up to last (not included), that follow
// one of their font near the line's baseline (base, with the vertical
// threshold limit), as the glyph after each does, none hanging: they stay
// on the line. Returns the first glyph not placed.
std::size_t stay_on_line(const held_glyph *held, std::int32_t *baseline, std::size_t i, std::size_t last,
                         std::int64_t base, std::int64_t limit)
{
    for (; i < last; i++) {
        const held_glyph &g = held[i], &p = held[i - 1], &next = held[i + 1];
        if (g.f != p.f || next.f != g.f || ((g.kind | next.kind) & held_hangs) || distance(g.v, base) >= limit)
            break;
        baseline[i] = std::int32_t(base);
    }
    return i;
}

} // namespace

// The adaptive mode, at the end of each page.
//
// Lines: a glyph starts a new line when the baseline it stands on lies at
// least 0.9 of the larger font size away from the line's, the baseline of a
// raised operator or radical being estimated from its shape (so that a
// line that starts with one is a line of its own), and when the box that
// holds the line has been left: TeX sets every box between a push and a
// pop, so a glyph reached from below the depth of the line's first glyph
// (or, for a first glyph that stands on another's line, from below the
// depth it was reached from) is in another line. Inside that box, a glyph that leaves
// the box of the glyph before and moves back to before it starts a line
// too (the rows of a table), unless it is stacked over or under it (an
// upper limit first in a line, then its operator; the subscript after the
// superscript of an integral): it ends less than that glyph's width ahead
// of it and lies less than twice that distance away; a big operator met
// that way gives the line its baseline. Material nested deeper (limits, fractions, scripts) stays in
// its line.
//
// Word spaces: a gap of at least the font's tight_space, measured for a
// formula's letters after the italic correction of the glyph before; the
// gap before an accented letter is measured to the letter, not to its
// accent (whose kern TeX merges with the space before it). A raised mark
// in a smaller text font (a footnote's mark) is set apart from the text
// before it, and, at the start of a line or after a space, from the text on
// the baseline after it. A move back of 0.9 quad (as in the classic mode),
// or to before the glyph before, is a word space.
//
// find_lines: the lines of batch b's glyphs (line_start) and their
// baselines (baseline), and whether its first glyph starts a line, as
// against the last line of the batch before (or the top of the first
// page), whose baseline and vertical threshold are kept in reading_. Done
// as the reader hands the batch over (on the reader's thread where the
// layout has one of its own).
void spacing::find_lines(held_batch &b)
{
    std::size_t n = b.count;
    const held_glyph *const held = b.glyphs.get();
    b.baseline.resize(n);
    b.line_start.clear();
    std::vector<std::uint32_t> &line_start = b.line_start;
    // The line of the glyph before: its baseline, its largest vertical
    // threshold and the stack depth of the box that holds it (one above
    // where its first glyph was reached from).
    std::int64_t base = reading_.line_base, limit = reading_.line_limit;
    unsigned box_depth = 0;
    // Whether the page's first glyph starts a line, as against the last
    // line of the page before (or the top of the first page).
    bool first_breaks = false;
    // The own baseline of the glyph after the one at hand, found once.
    std::int64_t next_own = own_baseline(held[0]);
    std::int32_t *const baseline = b.baseline.data();
    for (std::size_t i = 0; i < n; i++) {
        if (i > 0 && i + 1 < n) {
            std::size_t from = i;
            i = stay_on_line(held, baseline, i, n - 1, base, limit);
            if (i > from)
                next_own = held[i].v;
        }
        const held_glyph &g = held[i];
        std::int64_t own = next_own;
        bool g_hangs = own != g.v;
        // An upper limit stands on the line of the big operator under it, a
        // mark (or a small accent over it) on the line of the larger text
        // after it.
        if (i + 1 < n) {
            const held_glyph &next = held[i + 1];
            next_own = own_baseline(next);
            if (!g_hangs &&
                ((next_own != next.v && overlaps(g, next)) ||
                 (g.f && next.f && next.f->scaled_size > g.f->scaled_size && above(g, next) &&
                  (next.h >= g.h || accent_over(g, next)))))
                own = next_own;
        }
        std::int64_t vert = vert_space_of(g);
        std::int64_t t = limit > vert ? limit : vert;
        std::int64_t dist = distance(own, base);
        bool starts = i == 0;
        if (starts) {
            first_breaks = dist >= t && dist > 0;
        } else {
            const held_glyph &p = held[i - 1];
            if (dist >= t && dist > 0) {
                // Glyphs of one box with nothing pushed or popped between
                // them share a baseline in what TeX writes: where they do
                // not, the DVI file has no boxes to go by.
                bool same_box = g.floor == g.depth && g.depth == p.depth;
                if (g.floor < box_depth || (same_box && distance(g.v, p.v) >= t)) {
                    starts = true;
                } else if (g.floor < p.depth && g.h < last_start(p)) {
                    // Stacked: it ends less than the width of the glyph
                    // before ahead of it, or under it.
                    std::int64_t width = std::int64_t(p.end_h) - last_start(p);
                    bool stacked = last_start(p) - g.end_h < width && dist < 2 * t;
                    if (!stacked)
                        starts = true;
                    else if (g_hangs)
                        base = own;
                }
            }
        }
        if (starts) {
            line_start.push_back(std::uint32_t(i));
            base = own;
            limit = vert;
            // A line's box holds its first glyph; one that stands on the
            // line of another glyph (a limit, a mark, a raised operator)
            // may be nested deeper, and the box lies above where it was
            // reached from.
            box_depth = own == g.v ? g.depth : g.floor + 1u;
        } else if (vert > limit) {
            limit = vert;
        }
        baseline[i] = std::int32_t(base);
    }
    reading_.line_base = base;
    reading_.line_limit = limit;
    b.first_breaks = first_breaks;
}

// The short path of lay_out_page: the glyphs from i on, up to line_end
// (where the next line starts), that are plain (see held_plain) and follow
// one of their font on its baseline. Then only the gap decides, as it does
// on the long path: measured to the letter under an accent, if the glyph is
// one; set back into the glyph before (a kern), a space only when set back
// far, or to before that glyph, and that glyph is no accent over this one.
// (A plain glyph holds no hyphen, so that a line's last one needs no more.)
// Returns the first glyph not handed on. (Glyphs of a right-to-left font are
// never plain, so that no run of them can be pending here.)
std::size_t spacing::lay_out_plain(std::size_t i, std::size_t line_end)
{
    const held_glyph *const held = held_;
    for (; i < line_end; i++) {
        const held_glyph &g = held[i], &p = held[i - 1];
        if (!(g.kind & held_plain) || p.f != g.f || p.v != g.v)
            break;
        std::int64_t dh = word_start(held, i, i + 1 < line_end) - p.end_h;
        // Without branches, as a kern back is as good as random.
        bool kerned = g.h < p.end_h;
        bool far_back = (dh <= -std::int64_t(g.f->back_space)) | (g.h < p.h);
        if (((dh >= g.f->adaptive->tight_space) | (kerned & far_back)) & !accent_over(p, g))
            steps_.feed(sym_wordspace);
        feed_held(g);
    }
    return i;
}

void spacing::lay_out_page()
{
    std::size_t n = held_count_;
    if (n == 0)
        return;
    bool first_breaks = first_breaks_;
    // Kept in a local: the output written between glyphs could otherwise
    // make the compiler load the pointer again at every glyph.
    const held_glyph *const held = held_;

    // The page's running head and footer, as line numbers (none: past the
    // last line).
    std::size_t lines = line_start_.size();
    std::size_t head = lines, foot = lines;
    find_margins(head, foot);

    // The glyph's line is line - 1; the next line starts at glyph
    // next_start (n: none).
    std::size_t line = 0, next_start = line_start_[0];
    bool margin = false;
    // Whether the glyphs on the baseline of the glyph before began after a
    // line break or a space.
    bool group_apart = false;
    // The glyph under which the glyph before was set as a mark: the one the
    // gap is measured from.
    const held_glyph *under = nullptr;
    // Whether the short path below may be taken: it tells a sink of no
    // origins.
    const bool short_path = !track_origins_;
    for (std::size_t i = 0; i < n; i++) {
        if (short_path && i < next_start && !under && !margin) {
            i = lay_out_plain(i, next_start);
            if (i == n)
                break;
        }
        const held_glyph &g = held[i];
        unsigned symbol = no_symbol;
        bool line_starts = i == next_start;
        if (line_starts) {
            line++;
            next_start = line < lines ? line_start_[line] : n;
            margin = line - 1 == head || line - 1 == foot;
        }
        if (margin && !track_origins_)
            continue;
        bool next_in_line = i + 1 < next_start;
        bool text = text_font(g);
        if (rtl_pending_ && !right_to_left(g))
            flush_right_to_left();
        const held_glyph *before = under ? under : i > 0 ? &held[i - 1] : carried_glyph_.f ? &carried_glyph_ : nullptr;
        under = nullptr;
        unsigned mark = mark_of(g);
        if (mark && !(mark & mark_above) && before && !line_starts && mark_under(*before, g)) {
            feed_mark(*g.f, g.run_len ? g.run_codes()[0] : unsigned(g.code), mark);
            under = before;
            continue;
        }
        // A mark over the next glyph stands for the mark, and is no footnote
        // mark set apart from the text.
        unsigned over_next = (mark & mark_above) && next_in_line && mark_over(g, held[i + 1]) ? mark & ~mark_flags : 0;
        if (line_starts && (i > 0 || first_breaks)) {
            symbol = sym_newline;
            if (i > 0 && (held[i - 1].kind & held_hyphen) && keeps_line_end_hyphen(i))
                steps_.feed(sym_start);
        } else if (before && before->f == g.f && before->v == g.v && g.h >= before->end_h && text) {
            // Mostly the glyph follows one of its font on its baseline:
            // then only the gap decides (measured to the letter under an
            // accent, if the glyph is one).
            std::int64_t start = word_start(held, i, next_in_line);
            if (start - before->end_h >= g.f->adaptive->tight_space)
                symbol = sym_wordspace;
        } else if (before) {
            const held_glyph &p = *before;
            if (!accent_over(p, g)) {
                std::int64_t dh = word_start(held, i, next_in_line) - p.end_h;
                std::int32_t tight = std::min(tight_space_of(p), tight_space_of(g));
                bool back = (g.f && dh <= -std::int64_t(g.f->back_space)) ||
                            (p.f && dh <= -std::int64_t(p.f->back_space));
                if (back || g.h < p.h || dh - formula_italic(p) >= tight)
                    symbol = sym_wordspace;
                else if (text_font(p) && text && g.f->scaled_size != p.f->scaled_size && !over_next) {
                    // A mark after text, or one that stands apart before it.
                    if (g.f->scaled_size < p.f->scaled_size ? above(g, p) : group_apart && above(p, g))
                        symbol = sym_wordspace;
                }
            }
        }
        if (!before || g.v != before->v)
            group_apart = symbol != no_symbol;
        if (right_to_left(g)) {
            hold_right_to_left(*g.f, unsigned(g.code), g.h, g.v, g.moved, symbol);
            continue;
        }
        if (track_origins_) {
            note_origin(g.f, g.h, g.v, symbol);
            if (margin)
                origin_.breaks |= break_margin;
        }
        if (symbol != no_symbol)
            steps_.feed(symbol);
        if (text && (g.kind & held_hyphen))
            note_compounds(i);
        unsigned stands_for = over_next;
        // The last glyph of a line that another of the page's text follows
        // may end with a hyphen that TeX put there.
        if (!next_in_line && i + 1 < n && line != head && line != foot && text && (g.kind & held_hyphen) &&
            drops_line_end_hyphen(i + 1)) {
            // The glyphs before the hyphen, then the soft hyphen in its
            // place, which the tables drop with the line break.
            feed_before_hyphen(g);
            stands_for = g.f->soft_hyphen;
        }
        feed_held(g, stands_for);
    }
    if (rtl_pending_)
        flush_right_to_left();
    carried_glyph_ = held[n - 1];
    held_count_ = 0;
}

namespace {

bool is_digit(unsigned code)
{
    return code >= '0' && code <= '9';
}

} // namespace

spacing::line_look spacing::look_of_line(std::size_t line) const
{
    std::size_t from = line_start_[line];
    std::size_t to = line + 1 < line_start_.size() ? line_start_[line + 1] : held_count_;
    line_look look;
    std::uint64_t key = 0xcbf29ce484222325ull, digit_key = key;
    auto add = [&](const held_glyph &g, unsigned code) {
        if (is_digit(code)) {
            look.digits++;
            digit_key = (digit_key ^ code) * 0x100000001b3ull;
            return;
        }
        look.others++;
        for (std::uint64_t part : {std::uint64_t(g.f ? g.f->id : 0xFFFFFFFFu), std::uint64_t(code)})
            key = (key ^ part) * 0x100000001b3ull;
    };
    for (std::size_t i = from; i < to; i++) {
        const held_glyph &g = held_[i];
        if (g.run_len == 0)
            add(g, unsigned(g.code));
        for (unsigned k = 0; k < g.run_len; k++)
            add(g, g.run_codes()[k]);
    }
    look.key = key;
    look.digit_key = digit_key;
    return look;
}

// Running heads and footers: the first and the last line of a page, when
// they stand further from the line next to them than that line from the
// one after it, and when they are a page number alone (digits) or, but for
// their digits, the same as the first or last line of one of the pages
// before, with other digits (the page number) or, without digits, standing
// twice as far. What the pages before had is remembered here.
void spacing::find_margins(std::size_t &head, std::size_t &foot)
{
    std::size_t lines = line_start_.size();
    if (lines < 3 || page_split_)
        return;
    line_look first = look_of_line(0), last = look_of_line(lines - 1);
    // 10 for a line set apart from the others, 20 for one twice as far
    // (of the lines next to it, only the baselines count).
    auto apart = [&](std::size_t outer, std::size_t near, std::size_t inner) {
        std::int64_t outer_base = baseline_[line_start_[outer]], near_base = baseline_[line_start_[near]],
                     inner_base = baseline_[line_start_[inner]];
        std::int64_t gap = distance(outer_base, near_base), usual = distance(near_base, inner_base);
        return gap * 10 >= usual * 20 ? 20 : gap * 10 > usual * 13 ? 10 : 0;
    };
    auto repeats = [](const line_look &l, int far, const line_look (&seen)[margin_memory]) {
        if (l.others == 0)
            return l.digits > 0;
        for (const line_look &s : seen)
            if (s.others > 0 && s.key == l.key && (l.digits > 0 ? s.digit_key != l.digit_key : far == 20))
                return true;
        return false;
    };
    int head_apart = apart(0, 1, 2), foot_apart = apart(lines - 1, lines - 2, lines - 3);
    if (head_apart && repeats(first, head_apart, recent_heads_))
        head = 0;
    if (foot_apart && repeats(last, foot_apart, recent_feet_))
        foot = lines - 1;
    for (unsigned k = margin_memory - 1; k > 0; k--) {
        recent_heads_[k] = recent_heads_[k - 1];
        recent_feet_[k] = recent_feet_[k - 1];
    }
    recent_heads_[0] = first;
    recent_feet_[0] = last;
}

// The letters of text fonts next to position k of held glyph i, going back
// (step -1) or on (step 1) over glyphs that follow one another without a
// space, within the line that starts at line_from and ends before line_to.
std::string spacing::letters_from(std::size_t i, int k, int step, std::size_t line_from,
                                  std::size_t line_to) const
{
    std::string letters;
    for (;;) {
        const held_glyph &g = held_[i];
        if (!text_font(g))
            break;
        for (; k >= 0 && k < int(code_count(g)); k += step) {
            unsigned c = code_at(g, unsigned(k));
            if (!is_letter(c) || letters.size() >= 64)
                return step < 0 ? std::string(letters.rbegin(), letters.rend()) : letters;
            letters += char(c);
        }
        std::size_t j = step < 0 ? i - 1 : i + 1;
        if ((step < 0 && i == line_from) || (step > 0 && j >= line_to))
            break;
        if (step < 0 ? spaced_apart(held_[j], g) : spaced_apart(g, held_[j]))
            break;
        i = j;
        k = step < 0 ? int(code_count(held_[i])) - 1 : 0;
    }
    return step < 0 ? std::string(letters.rbegin(), letters.rend()) : letters;
}

// The line of held glyph i: its first glyph and the one after its last.
std::pair<std::size_t, std::size_t> spacing::line_around(std::size_t i) const
{
    auto next = std::upper_bound(line_start_.begin(), line_start_.end(), std::uint32_t(i));
    std::size_t to = next == line_start_.end() ? held_count_ : *next;
    return {*(next - 1), to};
}

// Compounds written with a hyphen inside a line, such as "general-purpose",
// remembered so that the same compound broken at its hyphen keeps it.
void spacing::note_compounds(std::size_t i)
{
    const held_glyph &g = held_[i];
    std::pair<std::size_t, std::size_t> line = line_around(i);
    for (unsigned k = 0; k < code_count(g); k++) {
        if (code_at(g, k) != hyphen_code)
            continue;
        std::string before = letters_from(i, int(k) - 1, -1, line.first, line.second);
        std::string after = letters_from(i, int(k) + 1, 1, line.first, line.second);
        if (!before.empty() && !after.empty() && compounds_.size() < compound_limit)
            compounds_.insert(before + "-" + after);
    }
}

// The letters before the hyphen that ends the line before glyph i (which
// starts a line) and those that start glyph i's line; false when that line
// does not end with a hyphen of a text font between letters.
bool spacing::line_end_hyphen_letters(std::size_t i, std::string &before, std::string &after) const
{
    const held_glyph &p = held_[i - 1];
    unsigned last = code_count(p) - 1;
    if (!text_font(p) || code_at(p, last) != hyphen_code)
        return false;
    std::pair<std::size_t, std::size_t> before_line = line_around(i - 1), line = line_around(i);
    before = letters_from(i - 1, int(last) - 1, -1, before_line.first, before_line.second);
    after = letters_from(i, 0, 1, line.first, line.second);
    return !before.empty() && !after.empty();
}

// Whether the hyphen that ends the line before glyph i (which starts a
// line) belongs to the word: between capitals, when a small letter or no
// letter follows the second (MS-Windows, CTRL-W; a word in capitals is
// hyphenated as any other), or in a compound written with its hyphen
// elsewhere.
bool spacing::keeps_line_end_hyphen(std::size_t i) const
{
    std::string before, after;
    if (!line_end_hyphen_letters(i, before, after))
        return false;
    if (is_capital(before.back()) && is_capital(after[0]) && (after.size() == 1 || !is_capital(after[1])))
        return true;
    return compounds_.count(before + "-" + after) != 0;
}

// Whether the hyphen that ends the line before glyph i is one that TeX put
// there, where the tables would keep it: between a small letter and a
// capital, when the page shows the word whole elsewhere (App-/Stream beside
// AppStream; Front-/Cover stays) and the document has not shown the
// compound written with its hyphen.
bool spacing::drops_line_end_hyphen(std::size_t i) const
{
    std::string before, after;
    return held_[i - 1].f->soft_hyphen && line_end_hyphen_letters(i, before, after) && !is_capital(before.back()) &&
           is_capital(after[0]) && compounds_.count(before + "-" + after) == 0 && page_has_word(before + after);
}

// Whether the held page shows word (ASCII letters) as a whole word of a
// text font: glyphs that follow one another without a space, between
// glyphs that are no letters (codes from 128 on count as letters, the
// accented letters of most text encodings).
bool spacing::page_has_word(const std::string &word) const
{
    std::string text = " ";
    for (std::size_t i = 0; i < held_count_; i++) {
        const held_glyph &g = held_[i];
        if (!text_font(g)) {
            text += ' ';
            continue;
        }
        if (i > 0) {
            const held_glyph &p = held_[i - 1];
            if (!text_font(p) || p.v != g.v || spaced_apart(p, g))
                text += ' ';
        }
        for (unsigned k = 0; k < code_count(g); k++)
            text += char(code_at(g, k));
    }
    text += ' ';
    auto letter = [](char c) { return is_letter(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 128; };
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        if (!letter(text[at - 1]) && !letter(text[at + word.size()]))
            return true;
    return false;
}

// The glyphs of held run g before the hyphen that ends it (none for a
// glyph).
void spacing::feed_before_hyphen(const held_glyph &g)
{
    if (g.run_len > 1) {
        wordsift::glyph_run r = run_of(g);
        r.len--;
        clear_beyond_length(r);
        runs_.set(*g.f, r, g.h);
    }
}


} // namespace wordsift
