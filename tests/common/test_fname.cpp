/*
 * Tests fndefext, which gives a file name a default extension or refuses one that is wrong, empty
 * or too long, and fnremext, which cuts an extension. A refusal is a thrown sift::fatal_error. The
 * helper catches it and compares its exit code and report text, so one table of cases covers both
 * accepted and refused names.
 */
#include "fatal.h"
#include "fname.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace sift;

namespace {

struct fndefext_case {
    const char *name;
    std::size_t capacity;
    const char *result;   // expected name, or null when refused
    const char *message;  // expected message on refusal
};

// Copies the name into a buffer large enough for the longest case. On a refusal it returns the
// report and sets rc; otherwise it returns the new name with rc 0.
std::string run_fndefext(const fndefext_case &c, int &rc)
{
    char buf[300];
    std::strcpy(buf, c.name);
    rc = 0;
    try {
        sift::fndefext(buf, "dvi", c.capacity);
    } catch (const sift::fatal_error &e) {
        rc = e.rc;
        return e.report;
    }
    return std::string(buf);
}

} // namespace

TEST(Fndefext, AddsChecksOrRefusesExtensions)
{
    // At capacity 260, 255 characters plus ".dvi" and the terminator take exactly 260 bytes. A
    // 256-character name would need 261, so it is refused.
    const std::string n255(255, 'x'), n256(256, 'x');
    const std::string n255dvi = n255 + ".dvi";
    const fndefext_case cases[] = {
        {"paper", 260, "paper.dvi", nullptr},
        {"paper.dvi", 260, "paper.dvi", nullptr},
        {"a.b/paper", 260, "a.b/paper.dvi", nullptr},
        {".dvi", 260, ".dvi", nullptr},
        {"dir/.dvi", 260, "dir/.dvi", nullptr},
        {"paper.tex", 260, nullptr, "paper.tex is not a \"dvi\" file name!\n"},
        {"dir/paper.tex", 260, nullptr, "paper.tex is not a \"dvi\" file name!\n"},
        {"paper.", 260, nullptr, "paper. is not a \"dvi\" file name!\n"},
        {"paper.DVI", 260, nullptr, "paper.DVI is not a \"dvi\" file name!\n"},
        {"", 260, nullptr, "You forget to write dvi file name!\n"},
        {"dir/", 260, nullptr, "You forget to write dvi file name!\n"},
        {n255.c_str(), 260, n255dvi.c_str(), nullptr},
        {n256.c_str(), 260, nullptr, "dvi file name is too long!\n"},
    };
    for (const auto &c : cases) {
        int rc;
        std::string got = run_fndefext(c, rc);
        if (c.result) {
            EXPECT_EQ(rc, 0) << c.name;
            EXPECT_EQ(got, c.result) << c.name;
        } else {
            // Every refusal in the table is expected to end with exit code 2.
            EXPECT_EQ(rc, 2) << c.name;
            EXPECT_EQ(got, c.message) << c.name;
        }
    }
}

TEST(Fndefext, CompilerCapacityTakesOneMoreCharacter)
{
    // A 256-character name is refused at capacity 260 above, but here it gains ".wst" to reach 260
    // characters, so compiler_name_size must hold at least 261 bytes.
    char buf[compiler_name_size];
    std::string n256(256, 'y');
    std::strcpy(buf, n256.c_str());
    fndefext(buf, "wst", compiler_name_size);
    EXPECT_EQ(std::string(buf), n256 + ".wst");
    EXPECT_EQ(std::strlen(buf), 260u);
}

TEST(Fnremext, CutsOnlyTheLastComponentsExtension)
{
    // Only the last path component's extension is cut: the dot in "a.b/" is kept, and "-" has no
    // extension.
    const char *cases[][2] = {
        {"plain.par", "plain"}, {"a.b.c", "a.b"}, {"plain", "plain"},
        {"a.b/paper", "a.b/paper"}, {"a.b/paper.txt", "a.b/paper"}, {"-", "-"},
    };
    for (const auto &c : cases) {
        char buf[64];
        std::strcpy(buf, c[0]);
        fnremext(buf);
        EXPECT_STREQ(buf, c[1]) << c[0];
    }
}
