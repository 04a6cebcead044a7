// Spell checking of typeset text: the words of each line in document order
// (a word hyphenated at a line end joined), checked by an external program
// (hunspell or aspell) in its pipe mode.
#pragma once

#include "line_words.h"

#include <set>
#include <string>
#include <vector>

namespace wordsift {

// One word to check and where it stands.
struct spelled_word {
    std::string text;          // letters (any byte from 0x80 up counts as one) and inner apostrophes
    std::string file;          // source file, empty when not known
    int line = 0;              // source line
    std::uint32_t page = 0;    // physical page
    // A word joined at a line-end hyphen, with the hyphen: right when
    // either form is (the hyphen of a compound looks like TeX's own).
    std::string hyphenated;
};

// Gathers the words of the lines handed to it. A word that ends a line
// with a hyphen is joined with the first word of the next line of text in
// its size.
class spelling_words {
public:
    void add(const typeset_line &line);
    std::vector<spelled_word> words;

private:
    // A word that ended its line with a hyphen waits for its end: which
    // one, and its font size.
    bool pending_ = false;
    std::size_t pending_word_ = 0;
    double pending_size_ = 0;
};

struct spell_settings {
    std::string program = "hunspell";   // or "aspell"
    std::string language;               // such as en_US
};

// The language of the locale (LC_ALL, LC_MESSAGES, LANG): en_US when none
// is set or it is C or POSIX.
std::string locale_language();

// Exit code when a checker program or its dictionary is missing.
constexpr int spell_checker_missing = 11;

// The words among words that the checker does not know. A missing program
// or dictionary fails with spell_checker_missing and a message that names
// the Debian package to install.
std::set<std::string> misspelled(const std::set<std::string> &words, const spell_settings &settings);

} // namespace wordsift
