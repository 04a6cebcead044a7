// The converter's failures: each throws sift::fatal_error with the message
// and exit code the program reports.
#pragma once

#include "fatal.h"

#include <string>

namespace wordsift {

// A fatal error of the conversion, reported as "\n*** message".
[[noreturn]] void fail(int rc, const std::string &message);

// The report frames of the converter's errors and warnings.
std::string error_report(const std::string &message);
std::string warning_report(const std::string &message);
// The line -v gives for a font that has no encoding.
std::string unencoded_font_report(const std::string &font_name);

} // namespace wordsift
