/*
 * Text is gathered in a heap buffer of one block plus spare bytes, and handed to the sink when the
 * block fills or when flush or finish is called. If the sink asks for origins, each symbol's text
 * goes to the sink as a piece tagged with the current origin. Otherwise the text goes through
 * write. The bytes already handed over are counted, so a recording can tell whether its bytes are
 * still in the buffer.
 */
#include "output.h"

namespace wordsift {

text_output::text_output(const parameter_tables &tables, const output_settings &settings, text_sink &sink,
                         const page_state &page, const text_origin &origin)
    : tables_(tables), settings_(settings), sink_(sink), page_(page), origin_(origin),
      buffer_(new unsigned char[block + spare])
{
    pieces_ = sink.wants_origins();
    // Plain only when no page-number prefix, no per-line flush and no pieces apply, so a symbol's
    // text is the same bytes wherever it stands.
    plain_ = !settings.page_numbers && !settings.line_flush && !pieces_;
    ptr_ = buffer_.get();
    // The limit stops at block, leaving the spare bytes beyond it for plain_bytes to copy a full
    // width past the kept length.
    limit_ = ptr_ + block;
}

void text_output::emit_block()
{
    unsigned char *start = buffer_.get();
    std::size_t len = std::size_t(ptr_ - start);
    ptr_ = start;
    // The count of bytes handed over grows before the write, so recorded_bytes can detect a
    // recording whose start has left the buffer.
    emitted_ += len;
    if (len)
        sink_.write(start, len);
}

void text_output::hand_over()
{
    unsigned char *start = buffer_.get();
    std::size_t len = std::size_t(ptr_ - start);
    ptr_ = start;
    emitted_ += len;
    if (len == 0)
        return;
    // With origins, each piece carries the current origin; otherwise the bytes are passed on
    // plainly.
    if (pieces_)
        sink_.piece(start, len, origin_);
    else
        sink_.write(start, len);
}

void text_output::flush()
{
    hand_over();
    sink_.flush();
}

void text_output::finish()
{
    hand_over();
}

void text_output::page_number_prefix()
{
    // The page number is written through put, so it can itself spill a block.
    put_text(reinterpret_cast<const unsigned char *>(page_.number.data()), page_.number.size());
    put(':');
}

// "<name>", the name cut at a NUL byte. A name is not text: a line end in
// it neither starts a line nor flushes.
void text_output::symbol_name(unsigned n)
{
    if (settings_.omit_unprintable)
        return;
    if (start_of_line_ && settings_.page_numbers)
        page_number_prefix();
    const unsigned char *name = tables_.str_pool[n];
    std::size_t len = tables_.str_length[n];
    const void *nul = std::memchr(name, 0, len);
    if (nul)
        len = std::size_t(static_cast<const unsigned char *>(nul) - name);
    put('<');
    put_text(name, len);
    put('>');
    start_of_line_ = false;
}

void text_output::start_recording()
{
    recorded_symbols_.clear();
    // The position is absolute: bytes already handed over plus the bytes in the buffer now.
    recording_from_ = emitted_ + std::size_t(ptr_ - buffer_.get());
    recording_ = true;
}

bool text_output::recorded_bytes(std::string &bytes) const
{
    // Example: a recording started at position 16380, then put emitted a 16384-byte block, so
    // emitted_ is 16384 and the start is gone.
    if (recording_from_ < emitted_)
        return false;
    const unsigned char *from = buffer_.get() + (recording_from_ - emitted_);
    bytes.assign(reinterpret_cast<const char *>(from), std::size_t(ptr_ - from));
    return true;
}

void text_output::stop_recording()
{
    recording_ = false;
}

} // namespace wordsift
