#include "parameter_file.h"

#include "errors.h"
#include "file_bytes.h"
#include "file_search.h"
#include "fname.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace wordsift {

std::shared_ptr<const parameter_tables> load_parameter_file(file_search &search, const std::string &name,
                                                            const char *data_root, const std::string &output_name,
                                                            const std::string &conversion_name)
{
    // The name as messages give it: with the extension added, unless it is
    // a path list.
    char dat_fname[sift::converter_name_size];
    // The name is cut to converter_name_size bytes, and that cut name is what messages quote.
    std::snprintf(dat_fname, sizeof dat_fname, "%s", name.c_str());
    std::string open_name;
    if (is_path_list(dat_fname)) {
        // Five extra bytes leave room for ".wst" and the terminating NUL.
        std::vector<char> with_ext(std::strlen(dat_fname) + 5);
        std::strcpy(with_ext.data(), dat_fname);
        sift::fndefext(with_ext.data(), "wst", with_ext.size());
        open_name = with_ext.data();
    } else {
        std::string data_dir;
        if (data_root) {
            // A root longer than 1018 characters is refused before "/data" is appended.
            if (std::strlen(data_root) > 1018)
                fail(2, "Path to wst file is too long");
            data_dir = std::string(data_root) + "/data";
        } else {
            data_dir = "/zelmar/data";
        }
        sift::fndefext(dat_fname, "wst", sizeof dat_fname);
        // A failed search gives an empty string, and the bare name with its extension is then
        // opened as it stands.
        open_name = search.search_path(data_dir, dat_fname);
        if (open_name.empty())
            open_name = dat_fname;
    }
    // The base-file open gets the searched path or the bare name; a null result stops with the
    // name as messages give it.
    std::FILE *f = search.open_base_file(open_name);
    if (!f)
        fail(2, std::string("Cannot open data file `") + dat_fname + "'");
    std::vector<unsigned char> bytes;
    read_stream_bytes(f, bytes);
    // The file is closed before the tables are built from its bytes.
    std::fclose(f);
    return load_parameter_tables(bytes, dat_fname, output_name, conversion_name);
}

} // namespace wordsift
