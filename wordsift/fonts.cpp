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
    f->encoding_ptr = e;
    if (!e && unencoded_.insert(name).second)
        report_.font_without_encoding(name);
    for (int i = 0; i < 256; i++)
        f->glyphs[i] = e ? glyph_symbols{e->symbols[i], e->lengths[i]} : glyph_symbols{nullptr, 0};
    f->id = ids_.id_of(name, scaled, dvi_num, dvi_den);
    f->joins_quietly = f->vert_space > 0 && f->word_space > 0 && f->back_space > 0;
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
