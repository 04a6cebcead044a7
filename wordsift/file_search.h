// Finding files through kpathsea: TFM files and the parameter file. One
// kpathsea instance per search object, used behind a lock, so that several
// conversions (and threads) can share one.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace wordsift {

class file_search {
public:
    // program_path is the program's own path (argv[0]): kpathsea finds its
    // configuration from it.
    explicit file_search(const std::string &program_path);
    ~file_search();
    file_search(const file_search &) = delete;
    file_search &operator=(const file_search &) = delete;

    // Full path of a TFM file, or "" when it is not found.
    std::string find_tfm(const std::string &tfm_name);
    // name searched along path, or "".
    std::string search_path(const std::string &path, const std::string &name);
    // A file of the base format (web2c) opened for reading, or null.
    std::FILE *open_base_file(const std::string &name);

private:
    struct instance;
    std::unique_ptr<instance> kpse_;
    std::mutex lock_;
};

// Whether name, read as a kpathsea path list, has more than one element: it
// holds the list separator outside braces.
bool is_path_list(const std::string &name);

} // namespace wordsift
