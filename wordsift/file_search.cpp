#include "file_search.h"

#include "file_bytes.h"

#include <cstdlib>
#include <kpathsea/kpathsea.h>

namespace wordsift {

struct file_search::instance {
    kpathsea kpse;
};

namespace {

// kpathsea returns strings it allocated; each is copied and freed.
std::string take_string(char *found)
{
    std::string path = found ? found : "";
    std::free(found);
    return path;
}

} // namespace

file_search::file_search(const std::string &program_path) : kpse_(new instance{kpathsea_new()})
{
    kpathsea_set_program_name(kpse_->kpse, program_path.c_str(), nullptr);
}

file_search::~file_search()
{
    kpathsea_finish(kpse_->kpse);
}

std::shared_ptr<const tfm_file> file_search::tfm(const std::string &tfm_name)
{
    std::lock_guard<std::mutex> hold(lock_);
    auto known = tfm_files_.find(tfm_name);
    if (known != tfm_files_.end())
        return known->second;
    std::string path = take_string(kpathsea_find_file(kpse_->kpse, tfm_name.c_str(), kpse_tfm_format, true));
    if (path.empty())
        return nullptr;
    auto file = std::make_shared<tfm_file>();
    file->path = path;
    if (!read_file_bytes(path, file->bytes))
        return nullptr;
    tfm_files_.emplace(tfm_name, file);
    return file;
}

std::string file_search::search_path(const std::string &path, const std::string &name)
{
    std::lock_guard<std::mutex> hold(lock_);
    return take_string(kpathsea_path_search(kpse_->kpse, path.c_str(), name.c_str(), false));
}

std::FILE *file_search::open_base_file(const std::string &name)
{
    std::lock_guard<std::mutex> hold(lock_);
    return kpathsea_open_file(kpse_->kpse, name.c_str(), kpse_base_format);
}

bool is_path_list(const std::string &name)
{
    // Braces group: a separator inside them does not split, and an unmatched
    // closing brace keeps the rest of the text in one element too.
    int braces = 0;
    for (char c : name) {
        if (c == '{')
            braces++;
        else if (c == '}')
            braces--;
        else if (braces == 0 && IS_ENV_SEP(c))
            return true;
    }
    return false;
}

} // namespace wordsift
