#include "fonts.h"

#include "args.h"
#include "diag.h"
#include "dvi.h"
#include "wst_format.h"

#include "paths.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

font *fonts;
font *cur_font;
static font *pending_font;   // the record of the definition being read
static std::uint32_t font_ids;
// The newest definition of each font number, so that selecting a font does
// not walk a list that a DVI file can make as long as it likes.
static std::unordered_map<std::int32_t, font *> font_index;

// The paths that the search found for the TFM names of this run: a font
// defined again by the same name is not searched for again, but its TFM
// file is opened, read and checked anew as for any definition.
struct tfm_path {
    tfm_path *next;
    char *name;
    char *path;
};
static tfm_path *tfm_paths;

static char *copy_string(const char *s)
{
    char *copy = xalloc<char>(std::strlen(s) + 1);
    std::strcpy(copy, s);
    return copy;
}

// The path of tfm_name, searched for or remembered, in memory of its own
// (freed by the caller); null when the search finds nothing.
static char *tfm_path_of(const char *tfm_name)
{
    for (tfm_path *p = tfm_paths; p; p = p->next)
        if (std::strcmp(p->name, tfm_name) == 0)
            return copy_string(p->path);
    char *path = find_tfm_path(tfm_name);
    if (path) {
        tfm_path *p = xalloc<tfm_path>(1);
        p->name = copy_string(tfm_name);
        p->path = copy_string(path);
        p->next = tfm_paths;
        tfm_paths = p;
    }
    return path;
}

void fonts_reset()
{
    xfree(pending_font);
    pending_font = nullptr;
    if (tfm_file)
        std::fclose(tfm_file);
    tfm_file = nullptr;
    while (fonts) {
        font *next = fonts->next;
        xfree(fonts);
        fonts = next;
    }
    font_index.clear();
    cur_font = nullptr;
    font_ids = 0;
    while (tfm_paths) {
        tfm_path *next = tfm_paths->next;
        xfree(tfm_paths->name);
        xfree(tfm_paths->path);
        xfree(tfm_paths);
        tfm_paths = next;
    }
}

std::int32_t trunc_to_int32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

encoding *find_font_encoding(unsigned idx)
{
    if (idx == no_symbol)
        return nullptr;
    for (unsigned i = 0; i < font_count; i++)
        if (font_table[i].name == idx)
            return font_table[i].encoding_ptr;
    return nullptr;
}

encoding *find_layout_encoding(unsigned idx)
{
    if (idx == no_symbol)
        return nullptr;
    for (unsigned i = 0; i < layout_count; i++)
        if (layout_table[i].name == idx)
            return layout_table[i].encoding_ptr;
    return nullptr;
}

void read_tfm(font *f, std::int32_t c, std::int32_t s, std::int32_t d, const char *path, char *coding_scheme)
{
    double factor = s * tfm_conv / 65536.0;

    // lf lh bc ec nw nh nd ni nl nk ne np
    unsigned len[12];
    for (unsigned &l : len)
        l = tfm_get2u();
    unsigned lf = len[0], lh = len[1], nw = len[4], nh = len[5], nd = len[6];
    int bc = int(len[2]), ec = int(len[3]);
    long sum = 6;
    for (int i = 1; i < 12; i++)
        sum += (i == 2 || i == 3) ? 0 : long(len[i]);
    sum += ec - bc + 1;
    // The width table holds 256 entries, so a larger nw is refused as well.
    if (long(lf) != sum || ec > 255 || bc > 256 || nh > 16 || nd > 16 || nw > 256)
        error(6, "Invalid TFM file `%s' (lengths)", path);

    std::int32_t checksum = tfm_get4();
    std::int32_t design = tfm_get4();
    if (checksum != c)
        warning("Wrong checksum (TFM file `%s')", path);
    double dvi_design = double(d) * dvi_num / dvi_den * 72.27 / 254000;
    double tfm_design = design / 1048576.0;
    if (std::fabs(dvi_design - tfm_design) >= 0.1)
        warning("Wrong design size (TFM file `%s')", path);

    unsigned n = tfm_get1u();
    if (n > 39)
        error(6, "Invalid TFM file `%s' (coding scheme)", path);
    for (unsigned i = 0; i < n; i++)
        coding_scheme[i] = char(tfm_get1u());
    coding_scheme[n] = '\0';

    for (std::int32_t &w : f->width)
        w = 0;
    long chars = ec - bc + 1;
    long width_pos = 4 * (6 + long(lh) + chars);
    std::int32_t widths[256];
    std::fseek(tfm_file, width_pos, SEEK_SET);
    for (unsigned i = 0; i < nw; i++)
        widths[i] = tfm_get4();

    long param_pos = width_pos + 4 * long(nw + nh + nd + len[7] + len[8] + len[9] + len[10]);
    std::fseek(tfm_file, param_pos, SEEK_SET);
    std::int32_t param[7] = {0, 0, 0, 0, 0, 0, 0};
    unsigned np = len[11] < 7 ? len[11] : 7;
    for (unsigned i = 0; i < np; i++)
        param[i] = tfm_get4();

    // space - space shrink, scaled; the difference is taken in floating
    // point so that it cannot overflow.
    f->word_space = trunc_to_int32((double(param[1]) - double(param[3])) * factor * word_space_adjust);
    f->back_space = trunc_to_int32(param[5] * 0.9 + 0.5);
    f->vert_space = trunc_to_int32(s * vert_space_adjust);

    std::fseek(tfm_file, 4 * (6 + long(lh)), SEEK_SET);
    for (int i = bc; i <= ec; i++) {
        unsigned index = tfm_get1u();
        if (index >= nw)
            error(6, "Invalid TFM file `%s' (width)", path);
        f->width[i] = trunc_to_int32(widths[index] * factor + 0.5);
        tfm_get1u();
        tfm_get1u();
        tfm_get1u();
    }
}

void dvi_fnt_def(unsigned cmd)
{
    std::int32_t k = dvi_get_u(int(cmd - 243));
    std::int32_t c = dvi_get4();
    std::int32_t s = dvi_get4();
    std::int32_t d = dvi_get4();
    unsigned a = dvi_get1u();
    unsigned l = dvi_get1u();
    dvi_special(std::int32_t(a));
    char font_name[256];
    for (unsigned i = 0; i < l; i++)
        font_name[i] = char(dvi_get1u());
    font_name[l] = '\0';

    font *f = xalloc<font>(1);
    pending_font = f;
    f->next = nullptr;
    f->encoding_ptr = nullptr;
    f->number = k;

    char tfm_name[260];
    std::snprintf(tfm_name, sizeof tfm_name, "%s.tfm", font_name);
    char *path = tfm_path_of(tfm_name);
    if (path)
        tfm_file = std::fopen(path, "rb");
    if (!path || !tfm_file) {
        std::free(path);
        error(2, "TFM file for font `%s' not found", font_name);
    }
    char coding_scheme[40];
    // The path is kept in a buffer of our own so that nothing leaks when the
    // file is refused.
    char path_copy[4096];
    std::snprintf(path_copy, sizeof path_copy, "%s", path);
    std::free(path);
    read_tfm(f, c, s, d, path_copy, coding_scheme);
    std::fclose(tfm_file);
    tfm_file = nullptr;

    f->encoding_ptr = find_font_encoding(find_string(font_name));
    if (!f->encoding_ptr)
        f->encoding_ptr = find_layout_encoding(find_string(coding_scheme));
    if (!f->encoding_ptr)
        f->encoding_ptr = find_font_encoding(find_icase_string(font_name));
    if (!f->encoding_ptr)
        f->encoding_ptr = find_layout_encoding(find_icase_string(coding_scheme));
    for (int i = 0; i < 256; i++) {
        const encoding *e = f->encoding_ptr;
        f->glyphs[i] = e ? glyph_symbols{e->symbols[i], e->lengths[i]} : glyph_symbols{nullptr, 0};
    }
    f->id = font_ids++;
    f->joins_quietly = f->vert_space > 0 && f->word_space > 0 && f->back_space > 0;
    f->next = fonts;
    fonts = f;
    font_index[k] = f;
    pending_font = nullptr;
}

void dvi_fnt_num(std::int32_t n)
{
    auto found = font_index.find(n);
    if (found != font_index.end()) {
        cur_font = found->second;
        return;
    }
    error(5, "Font %ld not defined", long(n));
}
