/*
 * Copies a stream into a byte vector in 65536-byte blocks until fread returns nothing, and does so
 * for a whole file opened in binary mode, closing it afterwards.
 */
#include "file_bytes.h"

namespace wordsift {

void read_stream_bytes(std::FILE *stream, std::vector<unsigned char> &bytes)
{
    unsigned char block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, stream)) > 0)
        bytes.insert(bytes.end(), block, block + got);
}

bool read_file_bytes(const std::string &path, std::vector<unsigned char> &bytes)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    read_stream_bytes(f, bytes);
    std::fclose(f);
    return true;
}

} // namespace wordsift
