/*
 * Frames messages for error and warning reports and turns a fatal one into a thrown
 * sift::fatal_error carrying the exit code, the bare message and its framed report.
 */
#include "errors.h"

namespace wordsift {

std::string error_report(const std::string &message)
{
    return "\n*** " + message + "\n";
}

std::string warning_report(const std::string &message)
{
    return "\nWarning: " + message + "\n";
}

std::string unencoded_font_report(const std::string &font_name)
{
    return "Font `" + font_name + "' has no encoding: its characters print nothing";
}

void fail(int rc, const std::string &message)
{
    throw sift::fatal_error(rc, message, error_report(message));
}

} // namespace wordsift
