/*
 * Helpers the fuzz entries share. Fixture paths are rooted at SIFT_FUZZ_FIXTURES. Scratch files go
 * to one temporary folder made on first use and kept for the process, so each name is overwritten
 * per input. open_files counts descriptors before and after an in-process run to catch leaks, and
 * finding aborts so libFuzzer keeps the input.
 */
#include "fuzz_support.h"

#include "driver.h"
#include "fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

std::string fixture_path(const std::string &name)
{
    return std::string(SIFT_FUZZ_FIXTURES) + "/" + name;
}

void enter_include_fixtures()
{
    if (chdir(fixture_path("include").c_str()) != 0)
        finding("cannot enter the include fixtures");
}

bool may_include_elsewhere(const std::string &text)
{
    // The word and the slash may stand anywhere, apart from each other, so some inputs without an
    // outside include are skipped too.
    return text.find("include") != std::string::npos && text.find('/') != std::string::npos;
}

std::string read_bytes(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        finding("cannot read %s", path.c_str());
    std::string bytes;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

std::string read_fixture(const std::string &name)
{
    return read_bytes(fixture_path(name));
}

static const std::string &scratch_folder()
{
    static std::string folder;
    if (folder.empty()) {
        struct stat st;
        // /dev/shm is taken when it is a directory, else /tmp; mkdtemp replaces the XXXXXX in
        // templ in place.
        std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
        std::string templ = base + "/siftfuzz.XXXXXX";
        if (!mkdtemp(&templ[0]))
            finding("cannot make a scratch folder in %s", base.c_str());
        folder = templ;
    }
    return folder;
}

std::string scratch_file(const std::string &name, const std::string &bytes)
{
    std::string path = scratch_folder() + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        finding("cannot write %s", path.c_str());
    return path;
}

int open_files()
{
    int n = 0;
    // Counts entries of /proc/self/fd other than dot names, including the descriptor opendir
    // holds, alike in every call; without /proc the count is 0 and no leak is found.
    if (DIR *d = opendir("/proc/self/fd")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                n++;
        closedir(d);
    }
    return n;
}

int compile_text(const std::string &text, std::string &bytes, std::string *report)
{
    std::string written;
    int files = open_files();
    int rc = 0;
    if (report)
        report->clear();
    try {
        // written receives whatever compile_memory put out; a fatal error must leave it empty.
        bytes = siftcomp::compile_memory(text, &written);
    } catch (const sift::fatal_error &e) {
        bytes.clear();
        if (!written.empty())
            finding("a failed compile (exit code %d) left %zu bytes written", e.rc, written.size());
        rc = e.rc;
        if (report)
            *report = e.report;
    }
    // Checked after success and failure alike, against the count taken before the compile.
    if (open_files() > files)
        finding("a compile (exit code %d) left a file open", rc);
    return rc;
}

// Present when a sanitizer is linked in: prints to the sanitizers' report
// stream, which libFuzzer keeps open when -close_fd_mask closes stderr.
extern "C" __attribute__((weak)) void __sanitizer_report_error_summary(const char *summary);

void finding(const char *fmt, ...)
{
    char message[2048];
    std::va_list ap;
    va_start(ap, fmt);
    // A message longer than 2047 characters is cut off.
    std::vsnprintf(message, sizeof message, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "\nFUZZ FINDING: %s\n", message);
    // The weak declaration leaves this null when no sanitizer is linked.
    if (__sanitizer_report_error_summary)
        __sanitizer_report_error_summary((std::string("fuzz finding: ") + message).c_str());
    std::abort();
}
