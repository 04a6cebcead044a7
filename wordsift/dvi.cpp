/*
 * Reads a DVI file from the preamble to the postamble through a 65536-byte buffer of its own. It
 * decodes each command's operands and passes glyphs, rules, pages, moves and font changes to their
 * handlers, while it keeps the current position and a stack of up to 64 saved positions itself.
 * dvi_ptr and dvi_end mark the unread bytes and are shared with the inline readers in dvi.h, so
 * dvi_read sets them before the first byte is taken. Separate big-endian readers take the bytes of
 * tfm_file.
 */
#include "dvi.h"

#include "args.h"
#include "cascade.h"
#include "memo.h"
#include "runs.h"
#include "diag.h"
#include "fonts.h"
#include "spacing.h"
#include "wst_format.h"

#include <cerrno>
#include <unistd.h>

// The current h and v and the four spacing amounts w, x, y and z; a push saves all six and a pop
// restores all six together.
dvi_stack position;
static dvi_stack dvi_stack_records[64];
// Count of saved positions, 0 to 64; it is reset only once a file's preamble is accepted.
static int dvi_sp;
std::int32_t dvi_num, dvi_den;
double tfm_conv;
std::FILE *tfm_file;

constexpr std::size_t dvi_block = 1 << 16;
static unsigned char dvi_buffer[dvi_block + dvi_lookahead];
const unsigned char *dvi_ptr;
const unsigned char *dvi_end;

// Takes whatever the file has ready, up to a buffer full: a DVI file that
// arrives through a pipe is converted (and, on a terminal, shown line by
// line) as it comes, not a whole buffer later. A read error counts as the end
// of the file.
void dvi_refill()
{
    ssize_t got;
    // A read interrupted by a signal is retried rather than taken as the end.
    do
        got = read(fileno(dvi_file), dvi_buffer, dvi_block);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        error(5, "EOF reached on DVI file");
    dvi_ptr = dvi_buffer;
    dvi_end = dvi_buffer + got;
}

unsigned tfm_get1u()
{
    // getc gives EOF both at the end and on a read error, so both report a short file.
    int c = std::getc(tfm_file);
    if (c == EOF)
        error(6, "EOF reached on TFM file");
    return unsigned(c);
}

unsigned tfm_get2u()
{
    unsigned a = tfm_get1u();
    return (a << 8) | tfm_get1u();
}

std::int32_t tfm_get4()
{
    std::uint32_t a = tfm_get2u();
    // Two big-endian halves, then the 32 bits read as two's complement: bytes FF FF FF FE give -2.
    return static_cast<std::int32_t>((a << 16) | tfm_get2u());
}

void push_position()
{
    // 64 nested pushes are allowed; the 65th stops the run before it writes past the array.
    if (dvi_sp == 64)
        error(5, "Position stack overflow");
    dvi_stack_records[dvi_sp++] = position;
}

void pop_position()
{
    if (dvi_sp == 0)
        error(5, "Position stack underflow");
    position = dvi_stack_records[--dvi_sp];
}

void dvi_special(std::int32_t n)
{
    // Each pass takes as much as is loaded, so a special longer than a block costs one refill per
    // block; n of zero or less skips nothing.
    while (n > 0) {
        if (dvi_ptr == dvi_end)
            dvi_refill();
        std::int32_t avail = std::int32_t(dvi_end - dvi_ptr);
        std::int32_t take = n < avail ? n : avail;
        dvi_ptr += take;
        n -= take;
    }
}

void dvi_read()
{
    // Equal pointers make the first dvi_get1u call refill.
    dvi_ptr = dvi_end = dvi_buffer;
    position = dvi_stack{0, 0, 0, 0, 0, 0};
    cascade_reset();
    runs_reset();

    // The || short-circuits, so a wrong first byte stops the run without the second byte being
    // read.
    if (dvi_get1u() != 247 || dvi_get1u() != 2)
        error(5, "Input file is not a DVI file");
    dvi_num = dvi_get4();
    dvi_den = dvi_get4();
    dvi_get4();   // magnification plays no part in any size
    // Skips the preamble comment, whose length is the single byte before it.
    dvi_special(std::int32_t(dvi_get1u()));
    // A non-positive ratio would make every size meaningless (or infinite).
    if (dvi_num <= 0 || dvi_den <= 0)
        error(5, "Invalid DVI file (numerator or denominator not positive)");
    // tfm_conv scales with dvi_den / dvi_num, so doubling the numerator halves it.
    tfm_conv = (25400000.0 / dvi_num) * (dvi_den / 473628672.0) * 0.0625;
    dvi_sp = 0;

    convert_code(sym_start);
    for (;;) {
        unsigned c = dvi_get1u();
        if (c < 128) {
            dvi_glyph_run(c);
            continue;
        }
        // Codes 171 to 234 select fonts 0 to 63 by their own value: 175 selects font 4.
        if (c >= 171 && c <= 234) {
            dvi_fnt_num(std::int32_t(c - 171));
            continue;
        }
        if (c > 248)
            error(5, "Invalid DVI file");
        switch (c) {
        case 128: case 129: case 130: case 131:
            // c - 128 is the operand length less one, so 130 reads a three-byte code; the second
            // argument is 1 for these set commands and 0 for the put commands 133 to 136.
            dvi_set_char(dvi_get_u(int(c - 128)), 1);
            break;
        case 132:
            dvi_rule(1);
            break;
        case 133: case 134: case 135: case 136:
            dvi_set_char(dvi_get_u(int(c - 133)), 0);
            break;
        case 137:
            dvi_rule(0);
            break;
        case 138:
            break;
        case 139:
            dvi_start_page();
            break;
        case 140:
            dvi_end_page();
            break;
        case 141:
            push_position();
            break;
        case 142:
            pop_position();
            break;
        case 143: case 144: case 145: case 146:
            dvi_right(dvi_get_s(int(c - 143)));
            break;
        case 147:
            dvi_right(position.w);
            break;
        case 148: case 149: case 150: case 151:
            // The amount is stored before the move so that the bare forms 147, 152, 161 and 166
            // can repeat it.
            position.w = dvi_get_s(int(c - 148));
            dvi_right(position.w);
            break;
        case 152:
            dvi_right(position.x);
            break;
        case 153: case 154: case 155: case 156:
            position.x = dvi_get_s(int(c - 153));
            dvi_right(position.x);
            break;
        case 157: case 158: case 159: case 160:
            dvi_down(dvi_get_s(int(c - 157)));
            break;
        case 161:
            dvi_down(position.y);
            break;
        case 162: case 163: case 164: case 165:
            position.y = dvi_get_s(int(c - 162));
            dvi_down(position.y);
            break;
        case 166:
            dvi_down(position.z);
            break;
        case 167: case 168: case 169: case 170:
            position.z = dvi_get_s(int(c - 167));
            dvi_down(position.z);
            break;
        case 235: case 236: case 237: case 238:
            dvi_fnt_num(dvi_get_u(int(c - 235)));
            break;
        case 239: case 240: case 241: case 242:
            // The length field of a special is 1 to 4 bytes long and is followed by that many
            // bytes, all skipped.
            dvi_special(dvi_get_u(int(c - 239)));
            break;
        case 243: case 244: case 245: case 246:
            dvi_fnt_def(c);
            break;
        case 247:
            error(5, "Invalid DVI file");
        case 248:
            end_of_input();
            if (debugging)
                std::printf("%d automatons\n", automatons);
            return;
        }
    }
}
