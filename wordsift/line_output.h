// Typeset lines written with where they stand: the -s and -n/-P prefixes,
// JSON Lines, or the words kept for a spell check.
#pragma once

#include "line_words.h"
#include "spell_check.h"
#include "synctex_lines.h"

#include <cstdio>
#include <string>

namespace wordsift {

// Exit code of --spell when a word is misspelled.
constexpr int misspelled_code = 10;

struct line_output_options {
    bool source_lines = false;     // -s: FILE:LINE: of its first word before each line
    bool page_numbers = false;     // -n: the page number before each line
    bool physical_pages = false;   // -P: -n prints the physical page number
    bool json = false;             // --json: JSON Lines, one object per typeset line
    bool spell = false;            // --spell: the words are kept for the checker
    spell_settings spelling;       // the checker and its language
    std::string dvi_name;          // a word's place without source lines is DVI:PAGE
};

// Receives the typeset lines of a line_words_sink and writes them to out
// as the options ask, or keeps their words for report_misspelled.
class line_writer {
public:
    // places: the source lines of the words, or null.
    line_writer(const line_output_options &options, std::FILE *out, source_lines *places);

    void operator()(typeset_line &line);

    // --spell: the misspelled words where they stand, one line each in
    // document order; the exit code (0 or misspelled_code).
    int report_misspelled();

private:
    void json_line(const typeset_line &line);

    line_output_options options_;
    std::FILE *out_;
    source_lines *places_;
    bool line_flush_;
    std::string text_;
    spelling_words spelling_;
};

} // namespace wordsift
