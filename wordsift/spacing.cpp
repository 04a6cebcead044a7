#include "spacing.h"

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
                 text_sink *origin_sink, reporter &report, bool verbose)
    : track_origins_(origin_sink != nullptr), origin_sink_(origin_sink), steps_(steps), runs_(runs), page_(page),
      origin_(origin), report_(report), verbose_(verbose)
{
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
    page_.record.index++;
    page_.record.h_at_start = h;
    page_.record.v_at_start = v;
    for (int i = 0; i < 10; i++)
        page_.record.counts[i] = counts[i];
    origin_.page = &page_.record;

    page_.number = page_number_text(counts);
    if (verbose_)
        report_.page_started(page_.number);
}

void spacing::page_end()
{
    pending_breaks_ |= break_page;
    steps_.feed(sym_newpage);
}

} // namespace wordsift
