// Whole files into memory: the parameter file and TFM files are small and
// are decoded from their bytes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace wordsift {

// Appends what is left of stream to bytes. A read error ends the bytes,
// which a decoder meets as the end of the file.
void read_stream_bytes(std::FILE *stream, std::vector<unsigned char> &bytes);

// The whole file at path into bytes; false when it cannot be opened.
bool read_file_bytes(const std::string &path, std::vector<unsigned char> &bytes);

} // namespace wordsift
