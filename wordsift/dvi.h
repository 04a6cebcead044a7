// The DVI reader, the position and its stack, and the byte readers of the
// DVI and TFM files.
#pragma once

#include "diag.h"

#include <cstdint>
#include <cstdio>

struct dvi_stack {
    std::int32_t h, v, w, x, y, z;
};

extern dvi_stack position;
extern std::int32_t dvi_num, dvi_den;
extern double tfm_conv;
extern std::FILE *tfm_file;

// Reads dvi_file from the preamble to the postamble.
void dvi_read();
void push_position();
void pop_position();
void dvi_special(std::int32_t n);

// 32-bit wrapping addition of DVI positions.
inline std::int32_t dvi_add(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The DVI file is read through a buffer of our own; dvi_refill loads the
// next block or ends the run at the end of the file.
// Beyond the bytes read, the buffer has dvi_lookahead bytes more, so that
// that many bytes can be loaded from any position (those past dvi_end are
// left over and mean nothing).
constexpr unsigned dvi_lookahead = 16;
extern const unsigned char *dvi_ptr;
extern const unsigned char *dvi_end;
void dvi_refill();

inline unsigned dvi_get1u()
{
    if (dvi_ptr == dvi_end)
        dvi_refill();
    return *dvi_ptr++;
}

inline std::int32_t dvi_get1s()
{
    return static_cast<std::int8_t>(dvi_get1u());
}

inline unsigned dvi_get2u()
{
    unsigned a = dvi_get1u();
    return (a << 8) | dvi_get1u();
}

inline std::int32_t dvi_get2s()
{
    std::int32_t a = dvi_get1s();
    return a * 256 + std::int32_t(dvi_get1u());
}

inline unsigned dvi_get3u()
{
    unsigned a = dvi_get2u();
    return (a << 8) | dvi_get1u();
}

inline std::int32_t dvi_get3s()
{
    std::int32_t a = dvi_get2s();
    return a * 256 + std::int32_t(dvi_get1u());
}

inline std::int32_t dvi_get4()
{
    std::uint32_t a = dvi_get3u();
    return static_cast<std::int32_t>((a << 8) | dvi_get1u());
}

// Unsigned and signed values of l + 1 bytes (l is 0 to 3). Inline: moves and
// glyph codes of every size come through here.
inline std::int32_t dvi_get_u(int l)
{
    switch (l) {
    case 0: return std::int32_t(dvi_get1u());
    case 1: return std::int32_t(dvi_get2u());
    case 2: return std::int32_t(dvi_get3u());
    case 3: return dvi_get4();
    }
    internal(1);
}

inline std::int32_t dvi_get_s(int l)
{
    switch (l) {
    case 0: return dvi_get1s();
    case 1: return dvi_get2s();
    case 2: return dvi_get3s();
    case 3: return dvi_get4();
    }
    internal(2);
}

unsigned tfm_get1u();
unsigned tfm_get2u();
std::int32_t tfm_get4();
