// The checker's words of typeset lines: letters-only rules, apostrophes,
// hyphens at line ends, addresses.
#include "spell_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace wordsift;

// A line of words in one font size on page 1; "" words are left out.
typeset_line line_of(const std::vector<std::string> &words, double size = 10, bool ended = true)
{
    typeset_line line;
    line.page.index = 1;
    line.ended = ended;
    for (const std::string &w : words) {
        line.text += (line.text.empty() ? "" : " ") + w;
        typeset_word word;
        word.text = w;
        word.font_size = size;
        line.words.push_back(word);
    }
    return line;
}

std::vector<std::string> texts(const spelling_words &s)
{
    std::vector<std::string> out;
    for (const spelled_word &w : s.words)
        out.push_back(w.text + (w.hyphenated.empty() ? "" : "|" + w.hyphenated));
    return out;
}

TEST(Spelling, WordsAreRunsOfLettersWithApostrophesBetweenLetters)
{
    const struct {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"don't", {"don't"}},
        {"users\xe2\x80\x99", {"users"}},                           // typographic apostrophe at the end
        {"work\xe2\x80\x99s", {"work's"}},                          // and within: made '
        {"\xe2\x80\x9dLicensor\xe2\x80\x9d", {"Licensor"}},         // closing quotes
        {"'quoted'", {"quoted"}},
        {"x+y=2", {"x", "y"}},
        {"well-known", {"well", "known"}},                          // a hyphen within a line parts
        {"na\xc3\xafve", {"na\xc3\xafve"}},                          // UTF-8 letters
        {"\xc2\xa1Hola!", {"Hola"}},                                // Latin-1 signs part words
        {"http://www.example.org/x", {}},
        {"www.example.org", {}},
        {"someone@example.org", {}},
        {"1.2.3", {}},
    };
    for (const auto &c : cases) {
        spelling_words s;
        s.add(line_of({c.text}, 10, false));
        EXPECT_EQ(texts(s), c.words) << c.text;
    }
}

TEST(Spelling, LineEndHyphenJoinsTheNextLineOfTheSameSize)
{
    spelling_words s;
    s.add(line_of({"a", "wonder-"}));
    s.add(line_of({"1", "A", "footnote"}, 8));   // another size: passed over
    s.add(line_of({"12"}));                      // no letters: passed over
    s.add(line_of({"fullness", "here"}));
    EXPECT_EQ(texts(s), (std::vector<std::string>{"a", "wonderfullness|wonder-fullness", "A", "footnote", "here"}));

    // Not at a line's end, or at the end of the text: no joining.
    spelling_words t;
    t.add(line_of({"semi-", "final"}, 10, true));
    t.add(line_of({"x-"}, 10, false));
    t.add(line_of({"ray"}));
    EXPECT_EQ(texts(t), (std::vector<std::string>{"semi", "final", "x", "ray"}));
}

} // namespace
