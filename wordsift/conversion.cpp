#include "conversion.h"

#include "errors.h"

namespace wordsift {

namespace {

output_settings output_settings_of(const conversion_options &o)
{
    output_settings s;
    s.page_numbers = o.page_numbers;
    s.omit_unprintable = o.omit_unprintable;
    s.line_flush = o.line_flush;
    return s;
}

font_settings font_settings_of(const conversion_options &o)
{
    font_settings s;
    s.word_space_adjust = o.word_space_adjust;
    s.vert_space_adjust = o.vert_space_adjust;
    s.adaptive = o.spacing == spacing_mode::adaptive;
    return s;
}

} // namespace

conversion::conversion(std::shared_ptr<const parameter_tables> tables, const conversion_options &options,
                       file_search &search, text_sink &sink, reporter &report, document_memory *kept)
    : tables_(std::move(tables)), out_(*tables_, output_settings_of(options), sink, page_, origin_),
      report_(out_, report), levels_(*tables_, out_, options.letters_only),
      steps_(levels_, out_, options.learn_steps, kept ? &kept->steps : nullptr),
      runs_(steps_, out_, out_.plain() && options.learn_steps, kept ? &kept->runs : nullptr),
      fonts_(*tables_, search, report_, font_settings_of(options), kept ? kept->fonts : own_font_ids_),
      layout_(steps_, runs_, page_, origin_, sink.wants_origins() ? &sink : nullptr, report_, options.verbose,
              options.spacing, options.layout_thread),
      deadline_(options.deadline)
{
    report_.layout = &layout_;
}

namespace {

// The DVI bytes, with the time limit looked at before each block.
class timed_source : public byte_source {
public:
    timed_source(byte_source &in, std::chrono::steady_clock::time_point deadline) : in_(in), deadline_(deadline) {}
    std::size_t read(unsigned char *buffer, std::size_t max) override
    {
        if (std::chrono::steady_clock::now() >= deadline_)
            fail(9, "Time limit reached");
        return in_.read(buffer, max);
    }

private:
    byte_source &in_;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace

void conversion::run(byte_source &in)
{
    timed_source timed(in, deadline_);
    bool limited = deadline_ != std::chrono::steady_clock::time_point::max();
    dvi_reader reader(limited ? timed : in, fonts_, layout_);
    try {
        reader.read();
    } catch (const sift::fatal_error &) {
        // The glyphs the spacing stage still holds (the adaptive mode's
        // page so far, a right-to-left run) go on to the cascade, as every
        // glyph before the failure does in the classic mode; a failure on
        // the way leaves the first one to be reported.
        try {
            layout_.salvage();
        } catch (const sift::fatal_error &) {
        }
        throw;
    }
}

} // namespace wordsift
