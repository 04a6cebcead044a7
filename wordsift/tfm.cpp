/*
 * Decodes TFM font metrics at the size a DVI font definition requests, scaling each fix_word by
 * one factor and truncating through trunc_to_int32 so that results stay in 32-bit range.
 * decode_tfm reads through a bounds-checked byte reader whose failures throw tfm_error carrying
 * the warnings gathered so far. It checks the header lengths, checksum and design size, then reads
 * the coding scheme, the width table and the first seven parameters, and maps each character's
 * width index to a scaled width. decode_tfm_shapes reads the same bytes by word offsets computed
 * from the header, reading words outside the file as 0 and never throwing.
 */
#include "tfm.h"

#include "errors.h"

#include <cmath>

namespace wordsift {

tfm_error::tfm_error(const std::string &message, std::vector<std::string> earlier)
    : sift::fatal_error(6, message, error_report(message)), warnings(std::move(earlier))
{
}

double tfm_conversion(std::int32_t dvi_num, std::int32_t dvi_den)
{
    return (25400000.0 / dvi_num) * (dvi_den / 473628672.0) * 0.0625;
}

std::int32_t trunc_to_int32(double value)
{
    // NaN fails every comparison below, so it must be caught first; converting an out-of-range
    // double to an integer is undefined, which the two saturating checks prevent.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    // Truncates toward zero, e.g. -2.7 gives -2 and 3e9 gave INT32_MAX above.
    return static_cast<std::int32_t>(value);
}

namespace {

// The file's bytes, read in order from a position; reading past the end is
// the end of the file, wherever a seek has put the position.
class tfm_bytes {
public:
    tfm_bytes(const unsigned char *bytes, std::size_t size, tfm_metrics &m) : p_(bytes), size_(size), m_(m) {}

    unsigned get1u()
    {
        // A seek past the end is not refused; the next read throws here instead, with the warnings
        // collected up to now.
        if (pos_ >= size_)
            throw tfm_error("EOF reached on TFM file", m_.warnings);
        return p_[pos_++];
    }
    unsigned get2u()
    {
        unsigned a = get1u();
        // Big-endian: bytes 01 02 give 258.
        return (a << 8) | get1u();
    }
    std::int32_t get4()
    {
        std::uint32_t a = get2u();
        // Shifting as unsigned avoids signed overflow; the cast turns FF FF FF FF into -1.
        return static_cast<std::int32_t>((a << 16) | get2u());
    }
    void seek(std::size_t pos) { pos_ = pos; }

private:
    const unsigned char *p_;
    std::size_t size_;
    std::size_t pos_ = 0;
    tfm_metrics &m_;
};

} // namespace

tfm_metrics decode_tfm(const unsigned char *bytes, std::size_t size, const tfm_request &r, const std::string &path)
{
    tfm_metrics m;
    tfm_bytes in(bytes, size, m);
    // Returns the error rather than throwing it, so callers write throw invalid(...) and the
    // warnings are copied at that moment.
    auto invalid = [&](const char *what) {
        return tfm_error("Invalid TFM file `" + path + "' (" + what + ")", m.warnings);
    };
    double factor = r.scaled_size * tfm_conversion(r.dvi_num, r.dvi_den) / 65536.0;

    // lf lh bc ec nw nh nd ni nl nk ne np
    unsigned len[12];
    for (unsigned &l : len)
        l = in.get2u();
    unsigned lf = len[0], lh = len[1], nw = len[4], nh = len[5], nd = len[6];
    int bc = int(len[2]), ec = int(len[3]);
    // lf must equal all twelve lengths in words, with bc and ec replaced by the character count:
    // lh=18, bc=0, ec=127, nw=20, nh=10, nd=5, ni=3, nl=50, nk=30, ne=0, np=7 needs lf=277.
    long sum = 6;
    for (int i = 1; i < 12; i++)
        sum += (i == 2 || i == 3) ? 0 : long(len[i]);
    // bc = ec + 1 is an empty font and adds 0.
    sum += ec - bc + 1;
    // The width table holds 256 entries, so a larger nw is refused as well.
    if (long(lf) != sum || ec > 255 || bc > 256 || bc > ec + 1 || nh > 16 || nd > 16 || nw > 256)
        throw invalid("lengths");

    std::int32_t checksum = in.get4();
    std::int32_t design = in.get4();
    // A wrong checksum or design size is only a warning; decoding continues.
    if (checksum != r.checksum)
        m.warnings.push_back("Wrong checksum (TFM file `" + path + "')");
    double dvi_design = double(r.design_size) * r.dvi_num / r.dvi_den * 72.27 / 254000;
    double tfm_design = design / 1048576.0;
    if (std::fabs(dvi_design - tfm_design) >= 0.1)
        m.warnings.push_back("Wrong design size (TFM file `" + path + "')");

    // The coding scheme fills header words 2 to 11: a shorter header has none.
    if (lh >= 12) {
        // The reader stands at header word 2 here; the scheme's 40 bytes leave 39 after the length
        // byte.
        unsigned n = in.get1u();
        if (n > 39)
            throw invalid("coding scheme");
        bool ended = false;   // the name ends at a NUL byte; the rest is read but not kept
        for (unsigned i = 0; i < n; i++) {
            char c = char(in.get1u());
            ended = ended || c == '\0';
            if (!ended)
                m.coding_scheme.push_back(c);
        }
    }

    for (std::int32_t &w : m.width)
        w = 0;
    long chars = ec - bc + 1;
    // Widths follow the 6 length words, the lh header words and one char_info word per character.
    long width_pos = 4 * (6 + long(lh) + chars);
    std::int32_t widths[256];
    in.seek(std::size_t(width_pos));
    for (unsigned i = 0; i < nw; i++)
        widths[i] = in.get4();

    // Parameters follow the width, height, depth, italic, lig/kern, kern and extensible tables.
    long param_pos = width_pos + 4 * long(nw + nh + nd + len[7] + len[8] + len[9] + len[10]);
    in.seek(std::size_t(param_pos));
    std::int32_t param[7] = {0, 0, 0, 0, 0, 0, 0};
    // Parameters the file lacks stay 0.
    unsigned np = len[11] < 7 ? len[11] : 7;
    for (unsigned i = 0; i < np; i++)
        param[i] = in.get4();

    // space - space shrink, scaled; the difference is taken in floating
    // point so that it cannot overflow.
    m.word_space = trunc_to_int32((double(param[1]) - double(param[3])) * factor * r.word_space_adjust);
    // Parameter 6 (quad) is left unscaled; the added 0.5 rounds positive values to nearest.
    m.back_space = trunc_to_int32(param[5] * 0.9 + 0.5);
    m.vert_space = trunc_to_int32(r.scaled_size * r.vert_space_adjust);

    // Returns to the char_info table to read each character's width index.
    in.seek(std::size_t(4 * (6 + long(lh))));
    for (int i = bc; i <= ec; i++) {
        unsigned index = in.get1u();
        if (index >= nw)
            throw invalid("width");
        // A width of 0.5 (524288) at factor 2.0 gives 1048576.5, truncated to 1048576.
        m.width[i] = trunc_to_int32(widths[index] * factor + 0.5);
        // The height/depth, italic/tag and remainder bytes are skipped.
        in.get1u();
        in.get1u();
        in.get1u();
    }
    return m;
}

tfm_shapes decode_tfm_shapes(const unsigned char *bytes, std::size_t size, const tfm_request &r)
{
    tfm_shapes s;
    auto word = [&](long index) -> std::int32_t {
        std::size_t at = std::size_t(index) * 4;
        if (index < 0 || at + 4 > size)
            return 0;
        return static_cast<std::int32_t>((std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
                                         (std::uint32_t(bytes[at + 2]) << 8) | bytes[at + 3]);
    };
    // Fewer than 24 bytes cannot hold the length header; all shapes stay 0.
    if (size < 24)
        return s;
    unsigned len[12];
    for (int i = 0; i < 12; i++)
        len[i] = (unsigned(bytes[2 * i]) << 8) | bytes[2 * i + 1];
    unsigned lh = len[1], nw = len[4], nh = len[5], nd = len[6], ni = len[7], nl = len[8], nk = len[9], ne = len[10],
             np = len[11];
    int bc = int(len[2]), ec = int(len[3]);
    // An empty range also leaves space, quad and kerns at 0.
    if (ec > 255 || bc > ec)
        return s;
    double factor = r.scaled_size * tfm_conversion(r.dvi_num, r.dvi_den) / 65536.0;
    auto scaled = [&](std::int32_t fix) { return trunc_to_int32(fix * factor + 0.5); };

    long char_base = 6 + long(lh);
    long height_base = char_base + (ec - bc + 1) + long(nw);
    long depth_base = height_base + long(nh);
    long italic_base = depth_base + long(nd);
    long lig_base = italic_base + long(ni);
    long kern_base = lig_base + long(nl);
    long param_base = kern_base + long(nk) + long(ne);
    for (int c = bc; c <= ec; c++) {
        std::uint32_t info = std::uint32_t(word(char_base + c - bc));
        // Height and depth indices are 4 bits, italic 6: info 0x05231000 gives hi=2, di=3, ii=4.
        unsigned hi = (info >> 20) & 15, di = (info >> 16) & 15, ii = (info >> 10) & 63;
        if (hi < nh)
            s.height[c] = scaled(word(height_base + hi));
        if (di < nd)
            s.depth[c] = scaled(word(depth_base + di));
        if (ii < ni)
            s.italic[c] = scaled(word(italic_base + ii));
    }
    for (unsigned i = 0; i < nl; i++) {
        std::uint32_t step = std::uint32_t(word(lig_base + long(i)));
        unsigned skip = step >> 24, op = (step >> 8) & 255, remainder = step & 255;
        // A skip byte above 128 marks a special instruction and op 128 or above is a kern, whose
        // index spans op and remainder: op 129, remainder 2 gives k=258.
        if (skip <= 128 && op >= 128) {
            unsigned k = 256 * (op - 128) + remainder;
            if (k < nk) {
                std::int32_t kern = scaled(word(kern_base + long(k)));
                // max_kern starts at 0, so negative kerns never count.
                if (kern > s.max_kern)
                    s.max_kern = kern;
            }
        }
    }
    // Parameters 2, 6 and 22 sit at offsets 1, 5 and 21, read only when np covers them.
    if (np >= 2)
        s.space = scaled(word(param_base + 1));
    if (np >= 6)
        s.quad = scaled(word(param_base + 5));
    if (np >= 22)
        s.axis_height = scaled(word(param_base + 21));
    return s;
}

} // namespace wordsift
