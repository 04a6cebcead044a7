// The output rules: the text of each symbol that leaves the cascade, or its
// bracketed name; the page-number prefix at the start of each line; the
// flush at each line end on a terminal. Text is gathered in a buffer of our
// own and handed to the sink in blocks.
#pragma once

#include "sink.h"
#include "tables.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace wordsift {

struct output_settings {
    bool page_numbers = false;       // each line starts with the page number and ':'
    bool omit_unprintable = false;   // symbols without text are left out, not named
    bool line_flush = false;         // the text reaches the sink at each line end (a terminal)
};

// The current page as the output rules see it.
struct page_state {
    page_record record;
    std::string number;   // the \count values that are set, joined by dots
};

class text_output {
public:
    text_output(const parameter_tables &tables, const output_settings &settings, text_sink &sink,
                const page_state &page, const text_origin &origin);

    // Writes the text of symbol n, or its bracketed name; nothing for
    // no_symbol.
    __attribute__((always_inline)) void symbol(unsigned n)
    {
        if (n == no_symbol)
            return;
        if (recording_)
            recorded_symbols_.push_back(n);
        unsigned t = n < tables_.str_count ? tables_.symbol_text[n] : no_symbol;
        if (t == no_symbol)
            symbol_name(n);
        else if (plain_)
            put_text(tables_.str_pool[t], tables_.str_length[t]);
        else
            for (unsigned k = 0, len = tables_.str_length[t]; k < len; k++)
                text_char(tables_.str_pool[t][k]);
        if (pieces_)
            hand_over();
    }

    // Whether the text of a symbol is the same bytes wherever it stands: no
    // page-number prefixes, no flush per line, no origins. Then text of
    // learnt steps may be written as bytes through plain_bytes.
    bool plain() const { return plain_; }

    // Writes len (at most width) bytes that stand in a buffer of width
    // bytes; with room for width bytes all are copied and len of them kept,
    // with no test per byte. Plain output only.
    template <unsigned width>
    __attribute__((always_inline)) void plain_bytes(const unsigned char *text, unsigned len)
    {
        if (__builtin_expect(limit_ - ptr_ >= std::ptrdiff_t(width), 1)) {
            std::memcpy(ptr_, text, width);
            ptr_ += len;
            return;
        }
        for (unsigned i = 0; i < len; i++)
            put(text[i]);
    }

    // While recording, the symbols written and their bytes are kept, so
    // that the cascade's learnt steps can replay them.
    void start_recording();
    void stop_recording();
    const std::vector<unsigned> &recorded_symbols() const { return recorded_symbols_; }
    // The bytes written while recording; false when they are no longer all
    // at hand (a block was handed to the sink in between).
    bool recorded_bytes(std::string &bytes) const;

    // Hands the buffered text to the sink and lets the sink flush it.
    void flush();
    // Hands the buffered text to the sink (at the end of the document).
    void finish();

private:
    static constexpr std::size_t block = 16384;
    static constexpr std::size_t spare = 32;   // room past the block for plain_bytes' copies

    void put(unsigned char c)
    {
        if (ptr_ == limit_)
            emit_block();
        *ptr_++ = c;
    }
    void put_text(const unsigned char *text, std::size_t len)
    {
        for (std::size_t k = 0; k < len; k++)
            put(text[k]);
    }
    // A byte of text, with the page-number prefix at the start of each line
    // and the flush at each line end when that is asked for.
    void text_char(unsigned char c)
    {
        if (start_of_line_ && settings_.page_numbers)
            page_number_prefix();
        put(c);
        start_of_line_ = c == '\n';
        if (start_of_line_ && settings_.line_flush)
            flush();
    }
    void page_number_prefix();
    void symbol_name(unsigned n);
    void emit_block();
    void hand_over();

    const parameter_tables &tables_;
    output_settings settings_;
    text_sink &sink_;
    const page_state &page_;
    const text_origin &origin_;
    bool plain_;
    bool pieces_;
    bool start_of_line_ = true;
    bool recording_ = false;
    std::vector<unsigned> recorded_symbols_;
    // Bytes handed to the sink so far, and where in the text recording began.
    std::size_t emitted_ = 0;
    std::size_t recording_from_ = 0;
    std::unique_ptr<unsigned char[]> buffer_;
    unsigned char *ptr_;
    unsigned char *limit_;
};

} // namespace wordsift
