/*
 * Runs test programs and handles files for the tests. run_command forks a child and wires its
 * standard input, output and error to pipes; output can go to a file instead. The child then
 * applies env edits and the working directory and execs argv[0] as a path. The parent runs one
 * poll loop that feeds the input and drains both outputs until all are closed. After that it waits
 * for the child and folds the exit status or signal into rc. The other functions return
 * build-configured paths, make a fresh scratch directory, search PATH, and read or write a whole
 * file.
 */
#include "run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

run_result run_command(const std::vector<std::string> &argv, const run_options &opt)
{
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // All three pipes exist before the fork so that both processes inherit both ends.
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe))
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        if (!opt.stdout_path.empty()) {
            int fd = open(opt.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // In the child, 126 marks a setup failure (output file or chdir) and 127 an exec
            // failure. Both reach the caller through rc.
            if (fd < 0)
                _exit(126);
            dup2(fd, 1);
            close(fd);
        } else {
            dup2(out_pipe[1], 1);
        }
        dup2(err_pipe[1], 2);
        // The child must close every inherited pipe end. Otherwise a stray write end would keep
        // the parent's reads from ever seeing end of file.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        // Env edits touch only the child. An entry without '=' unsets that name.
        for (const std::string &e : opt.env) {
            auto eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0)
            _exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a full path; program_path exists for
        // that.
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent drops the child's ends. If out_pipe[1] or err_pipe[1] stayed open here, the
    // output reads would never reach end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);

    run_result r;
    size_t written = 0;
    int in_fd = in_pipe[1];
    // With no input, stdin is closed at once so the child sees end of file. Otherwise the write
    // end is made non-blocking, so a large input is written in pieces between reads and never
    // stalls while the child is blocked on full output pipes.
    if (opt.input.empty()) {
        close(in_fd);
        in_fd = -1;
    } else {
        fcntl(in_fd, F_SETFL, O_NONBLOCK);
    }
    int fds[2] = {out_pipe[0], err_pipe[0]};
    std::string *dst[2] = {&r.out, &r.err};
    int open_count = 2;
    // The loop ends only when both outputs have hit end of file and the input is fully written or
    // its write failed.
    while (open_count > 0 || in_fd >= 0) {
        pollfd p[3];
        // map[k] tells which source slot k is: 0 for stdout, 1 for stderr, 2 for the child's
        // stdin.
        int n = 0, map[3];
        for (int i = 0; i < 2; i++)
            if (fds[i] >= 0) {
                p[n] = {fds[i], POLLIN, 0};
                map[n++] = i;
            }
        if (in_fd >= 0) {
            p[n] = {in_fd, POLLOUT, 0};
            map[n++] = 2;
        }
        // EINTR restarts the poll; any other poll error leaves the loop with whatever output was
        // gathered.
        if (poll(p, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < n; k++) {
            if (!p[k].revents)
                continue;
            if (map[k] == 2) {
                ssize_t w = write(in_fd, opt.input.data() + written, opt.input.size() - written);
                if (w > 0)
                    written += size_t(w);
                // A failed write, such as when the child has closed its stdin, also closes the
                // pipe, so the loop cannot wait on it forever.
                if (w < 0 || written == opt.input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buf[65536];
            ssize_t got = read(p[k].fd, buf, sizeof buf);
            if (got > 0) {
                dst[map[k]]->append(buf, size_t(got));
            } else {
                close(fds[map[k]]);
                fds[map[k]] = -1;
                open_count--;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 9 reports rc 137.
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::string siftcomp_path() { return SIFTCOMP_PATH; }
std::string wordsift_path() { return WORDSIFT_PATH; }
std::string test_source_dir() { return TEST_SOURCE_DIR; }

std::string scratch_dir(const std::string &name)
{
    std::string dir = std::string(TEST_BINARY_DIR) + "/scratch/" + name;
    // rm -rf followed by mkdir -p gives an empty directory even when an earlier run left files
    // there.
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("cannot create " + dir);
    return dir;
}

std::string program_path(const std::string &prog)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // "start <= size" also tries the piece after a trailing colon, which is empty and gives "/" +
    // prog. With PATH "/usr/bin:/bin" and prog "sh", it tries /usr/bin/sh, then /bin/sh.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + prog;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return prog;
}

std::string read_file(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot read " + path);
    std::string data;
    char buf[65536];
    size_t n;
    // Reads in 64 KiB chunks until fread returns 0.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    std::fclose(f);
    return data;
}

void write_file(const std::string &path, const std::string &data)
{
    // Mode "wb" truncates any existing file.
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}
