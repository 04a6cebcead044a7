// The classic text output: the converted text as bytes into a stdio stream.
#pragma once

#include "sink.h"

#include <cstdio>

namespace wordsift {

class file_sink : public text_sink {
public:
    explicit file_sink(std::FILE *stream) : stream_(stream) {}
    void write(const unsigned char *bytes, std::size_t len) override;
    void flush() override;

private:
    std::FILE *stream_;
};

// The failure of a write, with the system's reason (errno).
[[noreturn]] void output_error();

} // namespace wordsift
