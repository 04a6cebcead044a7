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
};

} // namespace wordsift
