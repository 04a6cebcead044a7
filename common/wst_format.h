// The binary parameter file: constants, byte order and bucket rules shared by
// the compiler (which writes it) and the converter (which reads it).
//
// Every integer is unsigned and big-endian. Sections are reached through the
// six positions of the 28-byte header. Output tables and automaton transitions
// are stored sorted into 257 buckets with a 258-entry start table.
#pragma once

#include <cstdint>

namespace sift {

// Magic "wst" and version 1.
constexpr unsigned char header[4] = {'w', 's', 't', 1};
constexpr unsigned header_size = 28;

constexpr unsigned hash_size = 257;          // buckets
constexpr unsigned hash_offsets = hash_size + 1;
constexpr unsigned no_symbol = 0xFFFF;       // also "no default production"
constexpr unsigned max_u16_count = 0xFFFF;   // largest count a u16 field holds

// Reserved string numbers: the keywords 0..5 and the reserved symbols 6..11.
enum reserved_string : unsigned {
    str_include = 0,
    str_output = 1,
    str_layout = 2,
    str_font = 3,
    str_letters = 4,
    str_conversion = 5,
    sym_newpage = 6,
    sym_newline = 7,
    sym_wordspace = 8,
    sym_start = 9,
    sym_end = 10,
    sym_nonletter = 11,
};
constexpr unsigned reserved_count = 12;
extern const char *const reserved_strings[reserved_count];

// Bucket of an output-table entry.
inline unsigned output_bucket(unsigned symbol)
{
    return symbol % hash_size;
}

// Bucket of the transition from state on input: the state times 32 is cut to
// 16 bits before the exclusive or.
inline unsigned trans_bucket(unsigned state, unsigned input)
{
    return (((state * 32u) & 0xFFFFu) ^ input) % hash_size;
}

// Zero bytes needed after pos to reach a multiple of 4.
inline unsigned pad_length(unsigned long pos)
{
    return static_cast<unsigned>((4 - pos % 4) % 4);
}

inline void put_u16(unsigned char *p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

inline void put_u32(unsigned char *p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline unsigned get_u16(const unsigned char *p)
{
    return (unsigned(p[0]) << 8) | p[1];
}

inline std::uint32_t get_u32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

} // namespace sift
