#include "fonts.h"

#include "errors.h"
#include "file_search.h"
#include "report.h"
#include "tfm.h"


namespace wordsift {

std::uint32_t font_identities::id_of(const std::string &name, std::int32_t scaled, std::int32_t dvi_num,
                                     std::int32_t dvi_den)
{
    std::string key = name;
    for (std::int32_t v : {scaled, dvi_num, dvi_den})
        key += '/' + std::to_string(v);
    return ids_.emplace(key, std::uint32_t(ids_.size())).first->second;
}

namespace {

// Whether the text of symbol sym (in the selected output table) begins with
// a character of a right-to-left script: Hebrew, Arabic, Syriac and the
// presentation forms of the first two.
bool right_to_left_text(const parameter_tables &t, unsigned sym)
{
    unsigned s = t.text_of(sym);
    if (s == no_symbol)
        return false;
    const unsigned char *p = t.str_pool[s];
    unsigned len = t.str_length[s];
    std::uint32_t c;
    if (len >= 2 && (p[0] & 0xE0) == 0xC0)
        c = (std::uint32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    else if (len >= 3 && (p[0] & 0xF0) == 0xE0)
        c = (std::uint32_t(p[0] & 0x0F) << 12) | (std::uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    else
        return false;
    return (c >= 0x0590 && c <= 0x074F) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

std::unique_ptr<const adaptive_metrics> adaptive_metrics_of(const tfm_shapes &s, const font &f)
{
    auto a = std::make_unique<adaptive_metrics>();
    std::int32_t quad = s.quad > 0 ? s.quad : f.scaled_size;
    std::int32_t axis = s.axis_height > 0 ? s.axis_height : quad / 4;
    for (int c = 0; c < 256; c++) {
        a->italic[c] = s.italic[c];
        std::int64_t hang = std::int64_t(s.depth[c]) - s.height[c];
        a->baseline_drop[c] = hang > quad / 2 ? trunc_to_int32(double(hang) / 2 + axis) : 0;
    }
    a->math = s.space <= 0;
    // 0.15 em lies below a thin space of a formula (a sixth of an em) and a
    // third of an em (plain TeX's narrowed \spaceskip), and above the kerns
    // of text fonts; a math font's threshold is lower still, as it is
    // judged after the italic correction of the glyph before.
    std::int64_t tight = a->math ? std::int64_t(quad) * 12 / 100 : std::int64_t(quad) * 15 / 100;
    if (!a->math && std::int64_t(s.max_kern) + 1 > tight)
        tight = std::int64_t(s.max_kern) + 1;
    if (!a->math && f.word_space > 0 && tight > f.word_space)
        tight = f.word_space;
    a->tight_space = trunc_to_int32(double(tight > 1 ? tight : 1));
    return a;
}

// The encoding of a font family named without its sizes: a font that no
// entry of its own and no coding scheme gives an encoding (larm1095,
// glic1200) takes that of the font table entry for its name without the
// digits that end it (larm, glic), exactly or else in any letter case. The
// shipped tables name the families whose fonts come in many sizes so, as
// their string pool has room for no more than 65535 bytes of names.
const encoding *family_encoding(const parameter_tables &t, const std::string &name)
{
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
        end--;
    if (end == 0 || end == name.size())
        return nullptr;
    std::string family = name.substr(0, end);
    const encoding *e = t.find_font_encoding(t.find_string(family.c_str()));
    return e ? e : t.find_font_encoding(t.find_icase_string(family.c_str()));
}

} // namespace

font_set::font_set(const parameter_tables &tables, file_search &search, reporter &report,
                   const font_settings &settings, font_identities &ids)
    : tables_(tables), search_(search), report_(report), settings_(settings), ids_(ids)
{
}

void font_set::define(std::int32_t k, std::int32_t checksum, std::int32_t scaled, std::int32_t design,
                      const std::string &name, std::int32_t dvi_num, std::int32_t dvi_den)
{
    // The file is searched for and read once for all documents that share
    // the search; every definition checks it anew.
    std::shared_ptr<const tfm_file> file = search_.tfm(name + ".tfm");
    if (!file)
        fail(2, "TFM file for font `" + name + "' not found");
    const std::string &path = file->path;
    const std::vector<unsigned char> &bytes = file->bytes;

    tfm_request request{checksum, scaled, design, dvi_num, dvi_den, settings_.word_space_adjust,
                        settings_.vert_space_adjust};
    tfm_metrics m;
    try {
        m = decode_tfm(bytes.data(), bytes.size(), request, path);
    } catch (const tfm_error &e) {
        for (const std::string &w : e.warnings)
            report_.warning(w);
        throw;
    }
    for (const std::string &w : m.warnings)
        report_.warning(w);

    auto f = std::make_unique<font>();
    f->name = name;
    f->number = k;
    f->scaled_size = scaled;
    for (int i = 0; i < 256; i++)
        f->width[i] = m.width[i];
    f->word_space = m.word_space;
    f->back_space = m.back_space;
    f->vert_space = m.vert_space;

    const char *scheme = m.coding_scheme.c_str();
    const encoding *e = tables_.find_font_encoding(tables_.find_string(name.c_str()));
    if (!e)
        e = tables_.find_layout_encoding(tables_.find_string(scheme));
    if (!e)
        e = tables_.find_font_encoding(tables_.find_icase_string(name.c_str()));
    if (!e)
        e = tables_.find_layout_encoding(tables_.find_icase_string(scheme));
    if (!e)
        e = family_encoding(tables_, name);
    f->encoding_ptr = e;
    if (!e && unencoded_.insert(name).second)
        report_.font_without_encoding(name);
    for (int i = 0; i < 256; i++)
        f->glyphs[i] = e ? glyph_symbols{e->symbols[i], e->lengths[i]} : glyph_symbols{nullptr, 0};
    // A mark named after the glyph itself is the glyph's own symbols, of
    // which it is the first (the ra under a Devanagari consonant is a
    // virama and ra); any other mark stands for a glyph of one symbol.
    for (int i = 0; i < 256; i++) {
        if (f->glyphs[i].count == 0)
            continue;
        for (const mark_symbol &m : tables_.mark_symbols) {
            bool own = m.mark == m.glyph;
            if (f->glyphs[i].symbols[0] != m.glyph || (f->glyphs[i].count != 1 && !own))
                continue;
            if (!f->marks)
                f->marks.reset(new unsigned[256]());
            f->marks[i] = m.mark | (m.above ? mark_above : 0) | (m.level ? mark_level : 0) | (own ? mark_own : 0);
        }
    }
    // A font of a right-to-left script is set right to left whole: its
    // punctuation and the marks without text at a word's end (cjhebrew's
    // endofword) stand in the line's order too.
    for (int i = 0; i < 256 && !f->right_to_left; i++)
        f->right_to_left = f->glyphs[i].count != 0 && right_to_left_text(tables_, f->glyphs[i].symbols[0]);
    if (f->glyphs['-'].count == 1 && f->glyphs['-'].symbols[0] == tables_.hyphen_symbol)
        f->soft_hyphen = tables_.soft_hyphen_symbol;
    f->id = ids_.id_of(name, scaled, dvi_num, dvi_den);
    f->joins_quietly = f->vert_space > 0 && f->word_space > 0 && f->back_space > 0;
    if (settings_.adaptive)
        f->adaptive = adaptive_metrics_of(decode_tfm_shapes(bytes.data(), bytes.size(), request), *f);
    f->adaptive_text = f->adaptive && !f->adaptive->math;
    f->adaptive_plain = f->adaptive_text && !f->right_to_left;
    index_[k] = f.get();
    fonts_.push_back(std::move(f));
}

const font *font_set::select(std::int32_t k) const
{
    auto found = index_.find(k);
    if (found == index_.end())
        fail(5, sift::format("Font %ld not defined", long(k)));
    return found->second;
}

} // namespace wordsift
