// Finding files through kpathsea: TFM files and the parameter file. One
// kpathsea instance per search object, used behind a lock, so that several
// conversions (and threads) can share one.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace wordsift {

// A TFM file as found and read.
struct tfm_file {
    std::string path;
    std::vector<unsigned char> bytes;
};

class file_search {
public:
    // program_path is the program's own path (argv[0]): kpathsea finds its
    // configuration from it.
    explicit file_search(const std::string &program_path);
    ~file_search();
    file_search(const file_search &) = delete;
    file_search &operator=(const file_search &) = delete;

    // The TFM file named tfm_name ("cmr10.tfm"), found and read once for
    // all the conversions that share this search; null when it is not found
    // or cannot be opened (a later call searches again). A read error ends
    // the bytes, which a decoder meets as the end of the file.
    std::shared_ptr<const tfm_file> tfm(const std::string &tfm_name);
    // name searched along path, or "".
    std::string search_path(const std::string &path, const std::string &name);
    // A file of the base format (web2c) opened for reading, or null.
    std::FILE *open_base_file(const std::string &name);

private:
    struct instance;
    std::unique_ptr<instance> kpse_;
    std::mutex lock_;
    std::unordered_map<std::string, std::shared_ptr<const tfm_file>> tfm_files_;
};

// Whether name, read as a kpathsea path list, has more than one element: it
// holds the list separator outside braces.
bool is_path_list(const std::string &name);

} // namespace wordsift
