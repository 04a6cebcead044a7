// One document's conversion: everything it needs, from the DVI reader to the
// output rules, in one object. Several conversions can share one set of
// loaded tables and one file search.
#pragma once

#include "cascade.h"
#include "dvi_reader.h"
#include "fatal.h"
#include "fonts.h"
#include "glyph_runs.h"
#include "learnt_steps.h"
#include "output.h"
#include "report.h"
#include "sink.h"
#include "spacing.h"
#include "tables.h"

#include <chrono>
#include <memory>
#include <string>

namespace wordsift {

class file_search;

// The settings of a conversion, as the command line gives them.
struct conversion_options {
    std::string conversion_name = "DEFAULT";   // -c
    std::string output_name = "DEFAULT";       // -o
    bool letters_only = false;                 // -l
    bool page_numbers = false;                 // -n
    bool omit_unprintable = false;             // -u
    bool verbose = false;                      // -v: pages reported as they begin
    double word_space_adjust = 1.0;            // -w
    double vert_space_adjust = 0.9;            // -y
    spacing_mode spacing = spacing_mode::classic;   // --spacing
    // The text goes to a terminal: each line reaches the sink as it ends.
    bool line_flush = false;
    // Whether the cascade learns its steps and runs of glyphs are
    // remembered. Either way the text is the same; without, every symbol
    // goes through the levels, which is slower and is what the learnt steps
    // are checked against.
    bool learn_steps = true;
    // In the adaptive spacing, pages are laid out on a second thread while
    // the DVI file is read on (for plain text, without -v): for one
    // document on a machine with a core to spare, not for a batch, whose
    // documents use the cores already.
    bool layout_thread = false;
    // The conversion stops with exit code 9 ("Time limit reached") once this
    // time has passed; it is looked at each time the reader takes a block of
    // the DVI file. The default is no limit.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// What a conversion leaves for the next document converted with the same
// tables and options: the cascade's learnt steps, the runs remembered, and
// the font numbers that the runs are keyed by. A batch keeps one for each
// thread.
struct document_memory {
    learnt_knowledge steps;
    run_knowledge runs;
    font_identities fonts;
};

class conversion {
public:
    // kept: what earlier documents converted with the same tables and
    // options left (see document_memory); null to start afresh.
    conversion(std::shared_ptr<const parameter_tables> tables, const conversion_options &options,
               file_search &search, text_sink &sink, reporter &report, document_memory *kept = nullptr);
    conversion(const conversion &) = delete;
    conversion &operator=(const conversion &) = delete;

    // Converts the DVI file read from in, from the preamble to the
    // postamble. A failure throws sift::fatal_error; the text converted
    // before it can still be handed over with finish().
    void run(byte_source &in);

    // Hands the text still buffered to the sink (once the layout thread, if
    // any, is done with the pages handed to it).
    void finish()
    {
        layout_.catch_up();
        out_.finish();
    }

    // How many cascade levels there are (at the end: how many the document
    // needed).
    unsigned levels() const { return steps_.level_count(); }

    // Whether the cascade's learnt steps are in use (they stop at the
    // limits of their tables).
    bool learning_on() const { return steps_.config() != learnt_steps::off; }

    // The pages begun so far.
    std::uint32_t pages() const { return layout_.pages(); }

    // How many runs of glyphs have been remembered.
    std::uint32_t runs_remembered() const { return runs_.remembered(); }

private:
    // Warnings reach the reporter after the text that came before them. A
    // write that fails here fails again with the next text, where it is
    // reported; the warning is given either way.
    class flushing_reporter : public reporter {
    public:
        flushing_reporter(text_output &out, reporter &inner) : out_(out), inner_(inner) {}
        void warning(const std::string &message) override
        {
            catch_up();
            try {
                out_.flush();
            } catch (const sift::fatal_error &) {
            }
            inner_.warning(message);
        }
        void page_started(const std::string &number) override { inner_.page_started(number); }
        void font_without_encoding(const std::string &name) override
        {
            catch_up();
            inner_.font_without_encoding(name);
        }
        // The layout whose thread writes text, if any.
        spacing *layout = nullptr;

    private:
        // The text of the pages read before comes first.
        void catch_up()
        {
            if (layout)
                layout->catch_up();
        }
        text_output &out_;
        reporter &inner_;
    };

    std::shared_ptr<const parameter_tables> tables_;
    page_state page_;
    text_origin origin_;
    text_output out_;
    flushing_reporter report_;
    cascade levels_;
    learnt_steps steps_;
    glyph_runs runs_;
    font_identities own_font_ids_;
    font_set fonts_;
    spacing layout_;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace wordsift
