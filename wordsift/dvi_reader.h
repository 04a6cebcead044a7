// The DVI reader: decodes every command and its operands, keeps the
// position and its stack, and hands glyphs, rules' moves, pages and font
// definitions on to the spacing stage and the fonts.
#pragma once

#include "fonts.h"
#include "spacing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace wordsift {

// Where the DVI bytes come from. read() gives whatever is ready (at least
// one byte, up to max), or 0 at the end of the input; a read error counts
// as the end.
class byte_source {
public:
    virtual ~byte_source() = default;
    virtual std::size_t read(unsigned char *buffer, std::size_t max) = 0;
};

// A file descriptor: a DVI file that arrives through a pipe is converted
// (and, on a terminal, shown line by line) as it comes, not a whole buffer
// later.
class fd_source : public byte_source {
public:
    explicit fd_source(int fd) : fd_(fd) {}
    std::size_t read(unsigned char *buffer, std::size_t max) override;

private:
    int fd_;
};

// Bytes in memory.
class memory_source : public byte_source {
public:
    memory_source(const unsigned char *bytes, std::size_t size) : p_(bytes), left_(size) {}
    std::size_t read(unsigned char *buffer, std::size_t max) override;

private:
    const unsigned char *p_;
    std::size_t left_;
};

// The DVI file named on a command line: the name with the extension .dvi
// added when it has none (a name of another extension, or one too long, is
// refused with exit code 2), and the file opened for reading (a file that
// cannot be opened is refused the same way).
std::string dvi_file_name(const std::string &given);
int open_dvi_file(const std::string &name);

class dvi_reader {
public:
    dvi_reader(byte_source &in, font_set &fonts, spacing &layout);

    // Reads from the preamble to the postamble.
    void read();

private:
    struct position {
        std::int32_t h, v, w, x, y, z;
    };
    static constexpr std::size_t block = 1 << 16;
    // Beyond the bytes read, the buffer has this many bytes more, so that a
    // run of glyphs can be loaded whole from any position (the bytes past
    // end_ are left over and mean nothing).
    static constexpr std::size_t lookahead = run_max;
    static constexpr int stack_size = 64;

    void refill();
    unsigned get1u()
    {
        if (ptr_ == end_)
            refill();
        return *ptr_++;
    }
    std::int32_t get1s() { return static_cast<std::int8_t>(get1u()); }
    unsigned get2u()
    {
        unsigned a = get1u();
        return (a << 8) | get1u();
    }
    std::int32_t get2s()
    {
        std::int32_t a = get1s();
        return a * 256 + std::int32_t(get1u());
    }
    unsigned get3u()
    {
        unsigned a = get2u();
        return (a << 8) | get1u();
    }
    std::int32_t get3s()
    {
        std::int32_t a = get2s();
        return a * 256 + std::int32_t(get1u());
    }
    std::int32_t get4()
    {
        std::uint32_t a = get3u();
        return static_cast<std::int32_t>((a << 8) | get1u());
    }
    // Unsigned and signed values of l + 1 bytes (l is 0 to 3).
    __attribute__((always_inline)) std::int32_t get_u(int l)
    {
        switch (l) {
        case 0: return std::int32_t(get1u());
        case 1: return std::int32_t(get2u());
        case 2: return std::int32_t(get3u());
        default: return get4();
        }
    }
    __attribute__((always_inline)) std::int32_t get_s(int l)
    {
        switch (l) {
        case 0: return get1s();
        case 1: return get2s();
        case 2: return get3s();
        default: return get4();
        }
    }
    // The commands after the preamble, with glyphs handed to the spacing
    // stage as its mode wants them (chosen once per document, so that the
    // classic mode's loop stays as it is). Kept a function of its own:
    // inlined into its caller, the command loop compiles to slower code.
    template <bool adaptive> __attribute__((noinline)) void commands();
    void skip(std::int32_t n);
    void font_def(unsigned cmd);
    template <bool adaptive> __attribute__((always_inline)) inline void set_run(unsigned first);
    template <bool adaptive> __attribute__((always_inline)) void set(std::int32_t code, bool move)
    {
        if (adaptive)
            pos_.h = layout_.held_glyph_at(cur_font_, code, pos_.h, pos_.v, move, sp_);
        else
            pos_.h = layout_.glyph(cur_font_, code, pos_.h, pos_.v, move);
    }
    void rule(bool move);
    void bop();

    byte_source &in_;
    font_set &fonts_;
    spacing &layout_;
    std::unique_ptr<unsigned char[]> buffer_;
    const unsigned char *ptr_;
    const unsigned char *end_;
    position pos_ = {0, 0, 0, 0, 0, 0};
    position stack_[stack_size];
    int sp_ = 0;
    std::int32_t num_ = 0, den_ = 0;
    void select_font(std::int32_t k)
    {
        cur_font_ = fonts_.select(k);
        layout_.font_selected(cur_font_);
        // A right-to-left font's glyphs are handed on one by one, to be
        // turned round.
        run_font_ = runs_ && cur_font_->joins_quietly && !cur_font_->right_to_left ? cur_font_ : nullptr;
    }

    const font *cur_font_ = nullptr;
    // Whether runs of set_char commands go to the spacing stage whole, and
    // the current font when they do and its glyphs join quietly (else null).
    bool runs_;
    const font *run_font_ = nullptr;
};

} // namespace wordsift
