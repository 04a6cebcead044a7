// What a conversion tells its caller besides the text: warnings and, when
// asked, the page numbers as pages begin.
#pragma once

#include <string>

namespace wordsift {

class reporter {
public:
    virtual ~reporter() = default;
    // A warning; the conversion goes on.
    virtual void warning(const std::string &message) = 0;
    // A page begins; number is its \count values joined by dots, as -n
    // prints them. Called only when the options ask for verbose progress.
    virtual void page_started(const std::string &number) { (void)number; }
    // A font that no entry of the font or layout table matches: its glyphs
    // print nothing. Called once for each such font name in a document.
    virtual void font_without_encoding(const std::string &name) { (void)name; }
};

} // namespace wordsift
