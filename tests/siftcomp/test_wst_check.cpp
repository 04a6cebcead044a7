// The format checker itself: it must notice a broken invariant.
#include "helpers.h"

#include "wst_format.h"

#include <gtest/gtest.h>

#include <functional>

// A small source that exercises fonts, outputs, letters and one conversion must compile and pass
// the checker. Then each case damages one field of a copy, and the checker must report at least
// one problem.
TEST(WstCheck, NoticesBrokenInvariants)
{
    compiled c = compile_text("(font f (1 a) (3 (a b))) (output o (a 1) (b 2) (NEWLINE 3)) (letters a b)\n"
                              "(conversion k ((a b) x) (a y) (b ()))");
    ASSERT_EQ(c.rc, 0);
    const std::string good = c.bytes;
    ASSERT_EQ(wst_problems(good), "");
    const wst_file f = wst_read(good);
    const wst_automaton &a = f.automata.at(0);
    const unsigned char_start = f.font_encodings.at(0).pos;
    const unsigned str_count = static_cast<unsigned>(f.strings.size());
    // Offset of the first per-state transition record. The automaton header is 8 bytes, followed
    // by prod_offsets (2p+2), trans_offsets (2s+2), production symbols (2z) and def_output (2s).
    const unsigned per_state = a.pos + 12 + 2 * a.prod_count + 4 * a.state_count + 2 * a.prod_size;
    // The hashed records follow the per-state list, which takes 4 bytes per transition.
    const unsigned hashed = per_state + 4 * a.trans_count;
    // Skips the 2-byte entry count of the first output table, so this points at its first (symbol,
    // text) pair.
    const unsigned out_entries = f.outputs.at(0).pos + 2;

    // Writes v as two bytes, high byte first.
    auto set16 = [](std::string &b, unsigned pos, unsigned v) {
        b[pos] = static_cast<char>(v >> 8);
        b[pos + 1] = static_cast<char>(v);
    };
    const struct {
        const char *what;
        std::function<void(std::string &)> damage;
    } cases[] = {
        {"magic", [](std::string &b) { b[0] = 'W'; }},
        {"version", [](std::string &b) { b[3] = 2; }},
        {"truncated", [](std::string &b) { b.resize(b.size() - 1); }},
        {"pos_str", [](std::string &b) { b[7] = 32; }},
        {"reserved string", [&](std::string &b) { b[28 + 6 + 2 * str_count] = 'I'; }},
        {"str_off decreasing", [&](std::string &b) { set16(b, 28 + 4 + 4, 0); }},
        {"chars above 256", [&](std::string &b) { set16(b, char_start, 257); }},
        {"letter >= str_count", [&](std::string &b) { set16(b, f.pos_letter + 2, str_count); }},
        {"output text >= str_count", [&](std::string &b) { set16(b, out_entries + 2, str_count); }},
        {"output entry in a foreign bucket", [&](std::string &b) { set16(b, out_entries, 12); }},
        {"def_output = prod_count", [&](std::string &b) {
             // This is def_output[0]: the same sum as per_state without its last 2s term.
             // prod_count is the first value that is neither a valid production nor 0xFFFF.
             set16(b, a.pos + 12 + 2 * a.prod_count + 2 * a.state_count + 2 * a.prod_size, a.prod_count);
         }},
        {"target >= state_count", [&](std::string &b) { set16(b, per_state + 2, a.state_count); }},
        {"two transitions on one input", [&](std::string &b) {
             // Copies the input of the first per-state record into the second record's input.
             set16(b, per_state + 4, b[per_state] * 256 + static_cast<unsigned char>(b[per_state + 1]));
         }},
        {"htrans record out of order", [&](std::string &b) { std::swap_ranges(&b[hashed], &b[hashed + 6], &b[hashed + 6]); }},
        {"trailing byte", [](std::string &b) { b += '\0'; }},
    };
    for (const auto &c : cases) {
        // Each case damages a fresh copy, so only one fault is present at a time.
        std::string bad = good;
        c.damage(bad);
        EXPECT_NE(wst_problems(bad), "") << c.what;
    }
}
