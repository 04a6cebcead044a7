/*
 * Names and opens the DVI input, supplies its bytes through a byte_source and decodes them in
 * dvi_reader. The reader buffers the bytes itself, keeps the position and its 64-deep stack, and
 * hands glyphs, moves and pages to the spacing stage and font definitions to font_set. read checks
 * the preamble, gives the stage its units and runs the command loop built for the stage's mode,
 * which ends at the postamble. Runs of low set_char codes in a run font go on as one glyph_run
 * taken straight from the buffer.
 */
#include "dvi_reader.h"

#include "errors.h"
#include "fname.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <string>
#include <unistd.h>

namespace wordsift {

std::string dvi_file_name(const std::string &given)
{
    // A name of converter_name_size bytes or more leaves no room for the NUL in name and is
    // refused before strcpy.
    char name[sift::converter_name_size];
    if (given.size() >= sizeof name)
        throw sift::plain_error(2, "dvi file name is too long!");
    std::strcpy(name, given.c_str());
    sift::fndefext(name, "dvi", sizeof name);
    return name;
}

int open_dvi_file(const std::string &name)
{
    int fd = open(name.c_str(), O_RDONLY);
    if (fd < 0)
        fail(2, "Cannot open input file `" + name + "'");
    return fd;
}

std::size_t fd_source::read(unsigned char *buffer, std::size_t max)
{
    ssize_t got;
    // Only an interrupted read is retried; any other failure and the end of the file both return
    // 0.
    do
        got = ::read(fd_, buffer, max);
    while (got < 0 && errno == EINTR);
    return got > 0 ? std::size_t(got) : 0;
}

std::size_t memory_source::read(unsigned char *buffer, std::size_t max)
{
    // Copies at most max bytes; once left_ reaches 0, every read gives 0, the end.
    std::size_t n = left_ < max ? left_ : max;
    std::memcpy(buffer, p_, n);
    p_ += n;
    left_ -= n;
    return n;
}

dvi_reader::dvi_reader(byte_source &in, font_set &fonts, spacing &layout)
    : in_(in), fonts_(fonts), layout_(layout), buffer_(new unsigned char[block + lookahead]()),
      runs_(layout.takes_runs())
{
    ptr_ = end_ = buffer_.get();
}

void dvi_reader::refill()
{
    std::size_t got = in_.read(buffer_.get(), block);
    if (got == 0)
        fail(5, "EOF reached on DVI file");
    ptr_ = buffer_.get();
    end_ = ptr_ + got;
}

void dvi_reader::skip(std::int32_t n)
{
    while (n > 0) {
        if (ptr_ == end_)
            refill();
        std::int32_t avail = std::int32_t(end_ - ptr_);
        std::int32_t take = n < avail ? n : avail;
        ptr_ += take;
        n -= take;
    }
}

void dvi_reader::rule(bool move)
{
    // Only the width moves h, and only for the set form (move is true).
    get4();   // the height is not used
    std::int32_t width = get4();
    if (move)
        pos_.h = dvi_add(pos_.h, width);
}

void dvi_reader::bop()
{
    std::int32_t count[10];
    for (std::int32_t &c : count)
        c = get4();
    // The ten count registers go to page_start with the position; the pointer to the previous page
    // is read past.
    get4();   // pointer to the previous page
    layout_.page_start(count, pos_.h, pos_.v);
}

void dvi_reader::font_def(unsigned cmd)
{
    // cmd - 243 is the font number's length less one, so 245 reads a three-byte number; the
    // checksum, scaled size and design size follow.
    std::int32_t k = get_u(int(cmd - 243));
    std::int32_t c = get4();
    std::int32_t s = get4();
    std::int32_t d = get4();
    unsigned a = get1u();
    unsigned l = get1u();
    // The area part is skipped, and only the name of l bytes is kept; l is at most 255, so name
    // holds it and the NUL.
    skip(std::int32_t(a));
    char name[256];
    for (unsigned i = 0; i < l; i++)
        name[i] = char(get1u());
    name[l] = '\0';
    // The name ends at a NUL byte, as it does for the file search.
    fonts_.define(k, c, s, d, std::string(name), num_, den_);
}

// The set_char command first (below 128) just read, and the set_char
// commands right after it, as one run when the spacing stage takes runs.
template <bool adaptive> inline void dvi_reader::set_run(unsigned first)
{
    const font *f = run_font_;
    if (!f) {
        set<adaptive>(std::int32_t(first), true);
        return;
    }
    // get1u has already taken the first command byte, so the run starts one byte back.
    const unsigned char *p = ptr_ - 1;
    glyph_run r;
    r.codes = p;
    r.len = run_length(p);
    unsigned avail = unsigned(end_ - p);
    // A run can't be longer than the bytes loaded; when one is cut at end_, ptr_ lands on end_ and
    // the rest is read after the next refill.
    if (r.len > avail)
        r.len = avail;
    // Sixteen bytes from p go into lo and hi even when fewer of them belong to the run.
    std::memcpy(&r.lo, p, 8);
    std::memcpy(&r.hi, p + 8, 8);
    clear_beyond_length(r);
    // ptr_ moves past the whole run, so the loop resumes at the command after it.
    ptr_ = p + r.len;
    if (adaptive)
        pos_.h = layout_.held_run_at(*f, r, pos_.h, pos_.v, sp_);
    else
        pos_.h = layout_.glyph_run(*f, r, pos_.h, pos_.v);
}

void dvi_reader::read()
{
    // Both bytes of the identification are read before they are judged, so
    // that a file of one byte ends as a short file.
    unsigned id = get1u();
    unsigned version = get1u();
    if (id != 247 || version != 2)
        fail(5, "Input file is not a DVI file");
    num_ = get4();
    den_ = get4();
    std::int32_t mag = get4();   // plays no part in any size; sinks place text with it
    skip(std::int32_t(get1u()));
    // A non-positive ratio would make every size meaningless (or infinite).
    if (num_ <= 0 || den_ <= 0)
        fail(5, "Invalid DVI file (numerator or denominator not positive)");

    // mag goes only to the spacing stage, and units comes before start.
    layout_.units(num_, den_, mag);
    layout_.start();
    // The mode is read once per document, and each instantiation of commands fixes the adaptive
    // test at compile time.
    if (layout_.mode() == spacing_mode::adaptive)
        commands<true>();
    else
        commands<false>();
}

template <bool adaptive> void dvi_reader::commands()
{
    for (;;) {
        unsigned c = get1u();
        if (c < 128) {
            set_run<adaptive>(c);
            continue;
        }
        if (c >= 171 && c <= 234) {
            select_font(std::int32_t(c - 171));
            continue;
        }
        if (c > 248)
            fail(5, "Invalid DVI file");
        switch (c) {
        case 128: case 129: case 130: case 131:
            // set moves h; put (133 to 136) leaves it where it is.
            set<adaptive>(get_u(int(c - 128)), true);
            break;
        case 132:
            rule(true);
            break;
        case 133: case 134: case 135: case 136:
            set<adaptive>(get_u(int(c - 133)), false);
            break;
        case 137:
            rule(false);
            break;
        case 138:
            break;
        case 139:
            bop();
            break;
        case 140:
            layout_.page_end();
            break;
        case 141:
            if (sp_ == stack_size)
                fail(5, "Position stack overflow");
            // All six fields are saved, w, x, y and z included, so a pop restores the spacing
            // amounts too.
            stack_[sp_++] = pos_;
            break;
        case 142:
            if (sp_ == 0)
                fail(5, "Position stack underflow");
            pos_ = stack_[--sp_];
            // Adaptive spacing is told the depth after the pop, the same sp_ that it receives with
            // each held glyph.
            if (adaptive)
                layout_.popped(sp_);
            break;
        case 143: case 144: case 145: case 146:
            // dvi_add wraps at 32 bits instead of overflowing as a signed addition would.
            pos_.h = dvi_add(pos_.h, get_s(int(c - 143)));
            break;
        case 147:
            pos_.h = dvi_add(pos_.h, pos_.w);
            break;
        case 148: case 149: case 150: case 151:
            // The amount is stored before the move so that the bare forms 147, 152, 161 and 166
            // repeat the last one.
            pos_.w = get_s(int(c - 148));
            pos_.h = dvi_add(pos_.h, pos_.w);
            break;
        case 152:
            pos_.h = dvi_add(pos_.h, pos_.x);
            break;
        case 153: case 154: case 155: case 156:
            pos_.x = get_s(int(c - 153));
            pos_.h = dvi_add(pos_.h, pos_.x);
            break;
        case 157: case 158: case 159: case 160:
            pos_.v = dvi_add(pos_.v, get_s(int(c - 157)));
            break;
        case 161:
            pos_.v = dvi_add(pos_.v, pos_.y);
            break;
        case 162: case 163: case 164: case 165:
            pos_.y = get_s(int(c - 162));
            pos_.v = dvi_add(pos_.v, pos_.y);
            break;
        case 166:
            pos_.v = dvi_add(pos_.v, pos_.z);
            break;
        case 167: case 168: case 169: case 170:
            pos_.z = get_s(int(c - 167));
            pos_.v = dvi_add(pos_.v, pos_.z);
            break;
        case 235: case 236: case 237: case 238:
            select_font(get_u(int(c - 235)));
            break;
        case 239: case 240: case 241: case 242:
            skip(get_u(int(c - 239)));
            break;
        case 243: case 244: case 245: case 246:
            font_def(c);
            break;
        case 247:
            fail(5, "Invalid DVI file");
        case 248:
            // The postamble ends the loop at once, and its contents are never read.
            layout_.end_of_document();
            return;
        }
    }
}

} // namespace wordsift
