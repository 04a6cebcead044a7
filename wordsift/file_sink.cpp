#include "file_sink.h"

#include "errors.h"

#include <cerrno>
#include <cstring>

namespace wordsift {

void output_error()
{
    // The reason is taken before anything else can change errno.
    std::string reason = std::strerror(errno);
    fail(2, "Error while writing to output file: " + reason);
}

void file_sink::write(const unsigned char *bytes, std::size_t len)
{
    if (std::fwrite(bytes, 1, len, stream_) != len)
        output_error();
}

void file_sink::flush()
{
    if (std::fflush(stream_) != 0)
        output_error();
}

} // namespace wordsift
