// The floor for the converter's speed: walks every DVI command from the
// preamble to the postamble, reading and skipping every parameter and keeping
// the position stack, and produces nothing. The converter cannot be faster
// than reading its input; this shows how close it comes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

FILE *dvi;
// A 64 KiB input buffer; buf_pos == buf_len means it is used up and get1 refills it.
unsigned char buf[1 << 16];
std::size_t buf_len, buf_pos;

[[noreturn]] void fail(const char *msg)
{
    std::fprintf(stderr, "dvi_floor: %s\n", msg);
    std::exit(1);
}

// Refills when the buffer is used up. An end of file anywhere before the postamble ends the run
// with status 1, so no caller checks for it.
inline unsigned get1()
{
    if (buf_pos == buf_len) {
        buf_len = std::fread(buf, 1, sizeof buf, dvi);
        buf_pos = 0;
        if (buf_len == 0)
            fail("unexpected end of file");
    }
    return buf[buf_pos++];
}

// Reads an n-byte big-endian unsigned value; n = 0 reads nothing and gives 0.
inline std::uint32_t getn(unsigned n)
{
    std::uint32_t v = 0;
    while (n--)
        v = (v << 8) | get1();
    return v;
}

// Sign-extends from the value's top bit: for n = 1 the byte 0xFE gives 0xFFFFFFFE, that is -2. The
// n < 4 test also keeps the shift below 32 bits.
inline std::int32_t gets(unsigned n)
{
    std::uint32_t v = getn(n);
    if (n < 4 && (v & (1u << (8 * n - 1))))
        v |= ~((1u << (8 * n)) - 1);
    return static_cast<std::int32_t>(v);
}

void skip(std::uint32_t n)
{
    while (n--)
        get1();
}

// Being unsigned, the registers' sums wrap modulo 2^32 rather than overflowing.
struct pos {
    std::uint32_t h, v, w, x, y, z;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dvi_floor file.dvi\n");
        return 2;
    }
    dvi = std::fopen(argv[1], "rb");
    if (!dvi)
        fail("cannot open input");
    // Preamble: id 247 and version 2, then num, den and mag (12 bytes), then a comment whose
    // length is the next byte.
    if (get1() != 247 || get1() != 2)
        fail("not a DVI file");
    skip(12);
    skip(get1());

    // push and pop share a 64-deep stack; deeper nesting or a pop on an empty stack ends the run.
    pos p{}, stack[64];
    int sp = 0;
    unsigned long glyphs = 0;
    for (;;) {
        unsigned c = get1();
        if (c < 128) {
            glyphs++;
            continue;
        }
        // fnt_num_0 to fnt_num_63 carry no parameters.
        if (c >= 171 && c <= 234)
            continue;
        switch (c) {
        // set1..4 and put1..4 read a character code of c - 127 or c - 132 bytes, and each counts
        // as a glyph.
        case 128: case 129: case 130: case 131: getn(c - 127); glyphs++; break;
        case 133: case 134: case 135: case 136: getn(c - 132); glyphs++; break;
        // set_rule: the height is read and dropped, and the width moves h.
        case 132: gets(4); p.h += static_cast<std::uint32_t>(gets(4)); break;
        case 137: skip(8); break;
        case 138: break;
        case 139: skip(44); break;
        case 140: break;
        case 141: if (sp == 64) fail("stack overflow"); stack[sp++] = p; break;
        case 142: if (sp == 0) fail("stack underflow"); p = stack[--sp]; break;
        // The byte count is the opcode minus the group's base, so 145 reads 3 bytes.
        case 143: case 144: case 145: case 146: p.h += gets(c - 142); break;
        case 147: p.h += p.w; break;
        case 148: case 149: case 150: case 151: p.w = gets(c - 147); p.h += p.w; break;
        case 152: p.h += p.x; break;
        case 153: case 154: case 155: case 156: p.x = gets(c - 152); p.h += p.x; break;
        case 157: case 158: case 159: case 160: p.v += gets(c - 156); break;
        case 161: p.v += p.y; break;
        case 162: case 163: case 164: case 165: p.y = gets(c - 161); p.v += p.y; break;
        case 166: p.v += p.z; break;
        case 167: case 168: case 169: case 170: p.z = gets(c - 166); p.v += p.z; break;
        case 235: case 236: case 237: case 238: getn(c - 234); break;
        case 239: case 240: case 241: case 242: skip(getn(c - 238)); break;
        // fnt_def1..4: the font number, then checksum, scale and design size (12 bytes), then area
        // and name lengths and the name.
        case 243: case 244: case 245: case 246:
            getn(c - 242);
            skip(12);
            {
                unsigned a = get1(), l = get1();
                skip(a + l);
            }
            break;
        case 248:
            std::printf("%lu glyphs, final h %ld\n", glyphs, static_cast<long>(static_cast<std::int32_t>(p.h)));
            return 0;
        // pre, post_post and 250 to 255 end the run as invalid.
        default:
            fail("invalid DVI command");
        }
    }
}
