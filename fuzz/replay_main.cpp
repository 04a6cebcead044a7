// Replays kept inputs through a fuzz entry without libFuzzer, so that the
// normal test suite runs them with any compiler: every file named on the
// command line, and every file inside a named folder, in name order. A
// finding or a sanitizer report ends the run as it would under the fuzzer,
// and an input that runs longer than 10 seconds is taken for a hang (the
// fuzzer's -timeout=10): the alarm ends the process.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

static void collect(const std::string &path, std::vector<std::pair<std::string, std::string>> &inputs)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (DIR *d = opendir(path.c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        for (const std::string &n : names)
            collect(path + "/" + n, inputs);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    inputs.emplace_back(path, std::string(std::istreambuf_iterator<char>(in), {}));
}

int main(int argc, char **argv)
{
    // Read everything first: the entry's set-up may change the working
    // directory.
    std::vector<std::pair<std::string, std::string>> inputs;
    for (int i = 1; i < argc; i++)
        collect(argv[i], inputs);
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const auto &in : inputs) {
        std::fprintf(stderr, "replay: %s\n", in.first.c_str());
        alarm(10);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(in.second.data()), in.second.size());
    }
    alarm(0);
    std::printf("replayed %zu inputs\n", inputs.size());
    // No input at all means the folders were not found where they should be.
    return inputs.empty() ? 1 : 0;
}
