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

// The code point of the UTF-8 sequence at text[i], and its length (a byte
// that starts no valid sequence counts as a letter of its own, so that
// text in other encodings is still parted at ASCII).
char32_t code_point(const std::string &text, std::size_t i, std::size_t &len)
{
    unsigned char c = static_cast<unsigned char>(text[i]);
    len = 1;
    if (c < 0xC0)
        return c < 0x80 ? c : 0xFFFD;
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t cp = c & (0x3F >> (n - 1));
    for (std::size_t k = 1; k < n; k++) {
        if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    len = n;
    return cp;
}

bool letter(char32_t cp)
{
    if (cp < 0x80)
        return std::isalpha(static_cast<int>(cp)) != 0;
    if (cp < 0xC0 || cp == 0xD7 || cp == 0xF7)
        return false;   // Latin-1 signs and punctuation
    // General punctuation, currency, letterlike and other signs, arrows,
    // mathematical operators, ... and CJK punctuation.
    if ((cp >= 0x2000 && cp < 0x2C00) || (cp >= 0x3000 && cp < 0x3040))
        return false;
    return true;   // other scripts, ligatures such as U+FB01, and bytes not UTF-8
}

bool apostrophe(char32_t cp)
{
    return cp == '\'' || cp == 0x2019;
}

// A word of a URL or a mail address is no word of the language.
bool address(const std::string &text)
{
    return text.find("://") != std::string::npos || text.find("www.") != std::string::npos ||
           text.find('@') != std::string::npos;
}

// The checker's words in text, in order: runs of letters with apostrophes
// between letters (a typographic apostrophe becomes '); and whether text
// ends in a hyphen right after the last of them.
std::vector<std::string> words_of(const std::string &text, bool &hyphen_end)
{
    std::vector<std::string> words;
    hyphen_end = false;
    if (address(text))
        return words;
    std::string word;
    bool after_letter = false, pending_apostrophe = false;
    std::size_t len;
    for (std::size_t i = 0; i < text.size(); i += len) {
        char32_t cp = code_point(text, i, len);
        hyphen_end = false;
        if (letter(cp)) {
            if (pending_apostrophe)
                word += '\'';
            pending_apostrophe = false;
            word.append(text, i, len);
            after_letter = true;
            continue;
        }
        if (apostrophe(cp) && after_letter && !pending_apostrophe) {
            pending_apostrophe = true;
            continue;
        }
        if (!word.empty())
            words.push_back(word);
        hyphen_end = (cp == '-' || cp == 0x2010) && after_letter && !pending_apostrophe;
        word.clear();
        after_letter = pending_apostrophe = false;
    }
    if (!word.empty())
        words.push_back(word);
    // Only a hyphen that ends the text continues the word.
    return words;
}

} // namespace

void spelling_words::add(const typeset_line &line)
{
    // A word hyphenated at the end of a line goes on at the first word of
    // the next line in its font size: lines between in another size (the
    // footnotes at the foot of a column) or without letters (a page
    // number) are passed over.
    bool joining = false;
    bool hyphen_end = false;
    std::vector<std::vector<std::string>> parts(line.words.size());
    // Running heads and page-number footers are left out: they repeat a
    // title checked where it stands, and a word hyphenated across a page
    // break joins over them.
    for (std::size_t k = 0; k < line.words.size(); k++)
        if (!line.words[k].margin)
            parts[k] = words_of(line.words[k].text, hyphen_end);
    if (pending_) {
        for (std::size_t k = 0; k < line.words.size() && !joining; k++) {
            if (parts[k].empty())
                continue;
            if (std::fabs(line.words[k].font_size - pending_size_) >= 0.01)
                break;
            joining = true;
            pending_ = false;
        }
    }
    for (std::size_t k = 0; k < line.words.size(); k++) {
        for (const std::string &w : parts[k]) {
            if (joining) {
                spelled_word &first = words[pending_word_];
                first.hyphenated = first.text + "-" + w;
                first.text += w;
            } else
                words.push_back({w, line.words[k].file, line.words[k].line, line.words[k].page, {}});
            joining = false;
        }
    }
    // A line that ends in a word part and a hyphen goes on later.
    if (!line.words.empty() && line.ended && hyphen_end && !parts.back().empty()) {
        pending_ = true;
        pending_word_ = words.size() - 1;
        pending_size_ = line.words.back().font_size;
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
