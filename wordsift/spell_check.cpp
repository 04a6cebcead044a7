#include "spell_check.h"

#include "errors.h"
#include "file_bytes.h"

#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace wordsift {

namespace {

bool letter(unsigned char c)
{
    return std::isalpha(c) || c >= 0x80;
}

} // namespace

namespace {

bool has_letter(const std::string &text)
{
    for (char c : text)
        if (letter(static_cast<unsigned char>(c)))
            return true;
    return false;
}

} // namespace

void spelling_words::add(const typeset_line &line)
{
    // A word hyphenated at the end of a line goes on at the first word of
    // the next line in its font size: lines between in another size (the
    // footnotes at the foot of a column) or without letters (a page
    // number) are passed over.
    bool joining = false;
    if (pending_) {
        const typeset_word *first = nullptr;
        for (const typeset_word &w : line.words)
            if (!first && has_letter(w.text))
                first = &w;
        if (first && std::fabs(first->font_size - pending_size_) < 0.01) {
            joining = true;
            pending_ = false;
        }
    }
    for (std::size_t k = 0; k < line.words.size(); k++) {
        const std::string &t = line.words[k].text;
        // Runs of letters, with apostrophes between letters; anything else
        // (a hyphen within a word too) parts words.
        std::size_t i = 0, end = std::string::npos;
        while (i < t.size()) {
            while (i < t.size() && !letter(static_cast<unsigned char>(t[i])))
                i++;
            if (i == t.size())
                break;
            end = i;
            while (end < t.size() &&
                   (letter(static_cast<unsigned char>(t[end])) ||
                    (t[end] == '\'' && end + 1 < t.size() && letter(static_cast<unsigned char>(t[end + 1])))))
                end++;
            if (joining)
                words[pending_word_].text += t.substr(i, end - i);
            else
                words.push_back({t.substr(i, end - i), line.words[k].file, line.words[k].line, line.page.index});
            joining = false;
            i = end;
        }
        joining = false;
        // A line that ends in a word part and a hyphen goes on later.
        if (k + 1 == line.words.size() && line.ended && end != std::string::npos && end + 1 == t.size() &&
            t[end] == '-' && !words.empty()) {
            pending_ = true;
            pending_word_ = words.size() - 1;
            pending_size_ = line.words[k].font_size;
        }
    }
}

std::string locale_language()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string lang = value;
        lang = lang.substr(0, lang.find_first_of(".@"));
        if (lang == "C" || lang == "POSIX" || lang.empty())
            break;
        return lang;
    }
    return "en_US";
}

namespace {

// Whether the checker is aspell (given by name or path), else hunspell.
bool is_aspell(const spell_settings &settings)
{
    const std::string &p = settings.program;
    return p.size() >= 6 && p.compare(p.size() - 6, 6, "aspell") == 0;
}

// The Debian package of the dictionary of language for program.
std::string dictionary_package(const spell_settings &settings)
{
    std::string lang;
    for (char c : settings.language)
        lang += c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    if (is_aspell(settings))
        return "aspell-" + lang.substr(0, lang.find('-'));
    return "hunspell-" + lang;
}

// A temporary file, removed when done.
struct temp_file {
    std::string name;
    int fd = -1;
    temp_file()
    {
        const char *dir = std::getenv("TMPDIR");
        name = std::string(dir && *dir ? dir : "/tmp") + "/wordsift-spell-XXXXXX";
        std::vector<char> buf(name.begin(), name.end());
        buf.push_back('\0');
        fd = mkstemp(buf.data());
        if (fd < 0)
            fail(2, "Cannot make a temporary file in `" + name.substr(0, name.rfind('/')) + "'");
        name = buf.data();
    }
    ~temp_file()
    {
        if (fd >= 0)
            close(fd);
        unlink(name.c_str());
    }
};

} // namespace

std::set<std::string> misspelled(const std::set<std::string> &words, const spell_settings &settings)
{
    std::set<std::string> result;
    if (words.empty())
        return result;
    // One word a line. hunspell prints the lines that hold a misspelled
    // word (-L); aspell's pipe mode answers each line (each behind '^', so
    // that none is taken for a command), with the quickest suggestions:
    // neither spends time on suggestions that are not shown. The answers
    // go to a file as well, so that neither side waits for the other.
    bool pipe_mode = is_aspell(settings);
    temp_file in, out, err;
    std::string text;
    for (const std::string &w : words)
        text += (pipe_mode ? "^" : "") + w + "\n";
    if (write(in.fd, text.data(), text.size()) != ssize_t(text.size()))
        fail(2, "Cannot write temporary file `" + in.name + "'");
    lseek(in.fd, 0, SEEK_SET);

    std::vector<std::string> args = {settings.program};
    // The text is UTF-8 with the shipped output tables.
    if (pipe_mode)
        args.insert(args.end(), {"-a", "--lang=" + settings.language, "--sug-mode=ultra", "--encoding=utf-8"});
    else
        args.insert(args.end(), {"-L", "-i", "UTF-8", "-d", settings.language});
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd, 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd, 2);
    pid_t pid;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    std::string package = pipe_mode ? "aspell" : "hunspell";
    if (spawned != 0)
        fail(spell_checker_missing, "Spell checker `" + settings.program + "' not found (" + std::strerror(spawned) +
                                        "): install the Debian package " + package);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::vector<unsigned char> bytes, complaint;
    read_file_bytes(out.name, bytes);
    read_file_bytes(err.name, complaint);
    std::string answers(bytes.begin(), bytes.end());
    std::string reason(complaint.begin(), complaint.end());
    reason = reason.substr(0, reason.find('\n'));
    if (!reason.empty())
        reason = " (" + reason + ")";
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
        fail(spell_checker_missing,
             "Spell checker `" + settings.program + "' could not run: install the Debian package " + package);
    if (WEXITSTATUS(status) != 0 || (pipe_mode && answers.empty()))
        fail(spell_checker_missing, "Spell checker `" + settings.program + "' has no dictionary for `" +
                                        settings.language + "'" + reason + ": install the Debian package " +
                                        dictionary_package(settings));
    if (!pipe_mode) {
        for (std::size_t at = 0; at < answers.size();) {
            std::size_t end = answers.find('\n', at);
            if (end == std::string::npos)
                end = answers.size();
            if (end > at)
                result.insert(answers.substr(at, end - at));
            at = end + 1;
        }
        return result;
    }
    // After the banner line, the answers to each input line end with an
    // empty line; '&' and '#' mark a word not known.
    std::size_t pos = answers.find('\n');
    auto word = words.begin();
    bool wrong = false;
    while (pos != std::string::npos && pos + 1 < answers.size() && word != words.end()) {
        std::size_t end = answers.find('\n', pos + 1);
        if (end == std::string::npos)
            end = answers.size();
        std::string answer = answers.substr(pos + 1, end - pos - 1);
        if (answer.empty()) {
            if (wrong)
                result.insert(*word);
            ++word;
            wrong = false;
        } else if (answer[0] == '&' || answer[0] == '#') {
            wrong = true;
        }
        pos = end;
    }
    return result;
}

} // namespace wordsift
