// Font definitions of one document: TFM metrics, encodings, selection.
#pragma once

#include "tables.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace wordsift {

class file_search;
class reporter;

// The symbols of one character code of a font (null and 0 for none).
struct glyph_symbols {
    const unsigned *symbols;
    unsigned count;
};

// A font's metrics as the adaptive spacing uses them, in DVI units.
struct adaptive_metrics {
    // The italic correction of each code: in a font without interword
    // space (a math font) TeX puts it after a letter, inside a formula.
    std::int32_t italic[256];
    // How far below a glyph's reference point the baseline of its line is
    // estimated to lie: for glyphs that hang below their reference point
    // (big operators, radicals, delimiters), which TeX raises to centre
    // them on the math axis; 0 for the others.
    std::int32_t baseline_drop[256];
    // The smallest gap taken for a word space: above the largest kern of
    // the font (the largest gap inside a word) and narrower than any space
    // TeX sets, such as a narrowed \spaceskip or a thin space in a formula.
    std::int32_t tight_space;
    // The font has no interword space: a math font.
    bool math;
};

struct font {
    std::string name;                 // as the DVI file names it
    std::int32_t number;              // k of the definition
    std::int32_t scaled_size;         // DVI units
    const encoding *encoding_ptr;     // none (null) when no table entry matches
    std::int32_t width[256];          // DVI units
    std::int32_t word_space;          // DVI units
    std::int32_t back_space;          // TFM units
    std::int32_t vert_space;          // DVI units
    // The same for every definition of one font at one size (whose widths
    // and symbols are therefore the same), for the table of glyph runs.
    std::uint32_t id;
    // Whether a glyph set where the previous one ended, in this font, gets
    // no spacing symbol before it: all three thresholds are positive.
    bool joins_quietly;
    // The symbols of each code from encoding_ptr, at hand for every glyph
    // without the test for a missing encoding.
    glyph_symbols glyphs[256];
    // What the adaptive spacing judges by; filled only in that mode (see
    // font_settings::adaptive), null otherwise.
    std::unique_ptr<const adaptive_metrics> adaptive;
    // Whether adaptive is filled and is that of a text font (not math).
    bool adaptive_text = false;
    // adaptive_text, in a font set left to right (the adaptive layout's
    // short path takes its glyphs).
    bool adaptive_plain = false;
    // For each code whose glyph can be a mark (parameter_tables::mark_symbols):
    // the mark's symbol, with mark_above set for a mark over the letter
    // after it, mark_level for one that may stand on its letter's baseline
    // and mark_own for one that is the glyph's own symbols; else 0. Null
    // when the font has no such code.
    std::unique_ptr<unsigned[]> marks;
    // The symbol of a hyphen TeX put at a line end, when the font's '-' is
    // the hyphen and the tables have one; else 0.
    unsigned soft_hyphen = 0;
    // Whether the font is set right to left (as a whole: its punctuation
    // too): it has glyphs whose text begins with a Hebrew or Arabic
    // character.
    bool right_to_left = false;
};

constexpr unsigned mark_above = 0x80000000u;
// A mark below that may also stand on the baseline of the glyph it marks.
constexpr unsigned mark_level = 0x40000000u;
// A mark that is the glyph's own symbols (Devanagari's signs, and the ra
// under a consonant, which is a virama and ra): they go to the cascade as
// they are.
constexpr unsigned mark_own = 0x20000000u;
constexpr unsigned mark_flags = mark_above | mark_level | mark_own;

// What the font definitions of a document need besides their own operands.
struct font_settings {
    double word_space_adjust = 1.0;
    double vert_space_adjust = 0.9;
    // The fonts get adaptive_metrics as well.
    bool adaptive = false;
};

// Numbers for fonts that stay the same from one document to the next: one
// per TFM name, scaled size and DVI units.
class font_identities {
public:
    std::uint32_t id_of(const std::string &name, std::int32_t scaled, std::int32_t dvi_num, std::int32_t dvi_den);

private:
    std::unordered_map<std::string, std::uint32_t> ids_;
};

class font_set {
public:
    font_set(const parameter_tables &tables, file_search &search, reporter &report, const font_settings &settings,
             font_identities &ids);

    // A fnt_def: reads the TFM file of name and makes the font number k
    // (a later definition of k replaces the earlier one for selection).
    void define(std::int32_t k, std::int32_t checksum, std::int32_t scaled, std::int32_t design,
                const std::string &name, std::int32_t dvi_num, std::int32_t dvi_den);
    // The font of number k; fails when none is defined.
    const font *select(std::int32_t k) const;

private:
    const parameter_tables &tables_;
    file_search &search_;
    reporter &report_;
    font_settings settings_;
    font_identities &ids_;
    std::vector<std::unique_ptr<font>> fonts_;
    // The newest definition of each font number, so that selecting a font
    // does not walk a list that a DVI file can make as long as it likes.
    std::unordered_map<std::int32_t, const font *> index_;
    // The fonts without an encoding reported so far.
    std::unordered_set<std::string> unencoded_;
};

} // namespace wordsift
