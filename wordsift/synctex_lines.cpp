#include "synctex_lines.h"

#include "file_bytes.h"

#include <synctex_parser.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

// Exported by the library but declared only in a header that Debian does
// not ship: the kind of a node ("glue", "kern", "hbox", ...).
extern "C" const char *synctex_node_isa(synctex_node_p node);

namespace wordsift {

struct source_lines::scanner {
    synctex_scanner_p p = nullptr;
    ~scanner()
    {
        if (p)
            synctex_scanner_free(p);
    }
};

namespace {

// A node on the same baseline as a word lies within this distance (big
// points) of it.
constexpr double baseline_slack = 0.5;

// The library prints some of its findings ("Negative width") on standard
// output, where they would mix with the text: while it reads, standard
// output goes to /dev/null. What was written before is flushed first.
class stdout_muted {
public:
    stdout_muted()
    {
        std::fflush(stdout);
        saved_ = dup(1);
        int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0)
            dup2(null, 1);
        if (null >= 0)
            close(null);
    }
    ~stdout_muted()
    {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
    }
    stdout_muted(const stdout_muted &) = delete;
    stdout_muted &operator=(const stdout_muted &) = delete;

private:
    int saved_;
};

bool modified_time(const std::string &name, struct timespec &when)
{
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        return false;
    when = st.st_mtim;
    return true;
}

bool older(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The nodes under node, at every depth, in the page's order (a box
// before its contents).
template <typename F> void each_node(synctex_node_p node, F &&f)
{
    for (; node; node = synctex_node_sibling(node)) {
        f(node);
        each_node(synctex_node_child(node), f);
    }
}

std::string working_folder()
{
    std::vector<char> cwd(4096);
    return getcwd(cwd.data(), cwd.size()) ? std::string(cwd.data()) + "/" : std::string();
}

// A path from folder (ending in '/') when relative, "/./" steps taken out.
std::string full_path(std::string path, const std::string &folder)
{
    if (path.compare(0, 2, "./") == 0)
        path.erase(0, 2);
    if (!path.empty() && path[0] != '/')
        path = folder + path;
    for (std::size_t at; (at = path.find("/./")) != std::string::npos;)
        path.erase(at, 2);
    return path;
}

// The files that TeX's log says the run opened for writing ("\openout5 =
// `name'."), as full paths. TeX writes them relative to the folder it
// writes the DVI file in, and breaks log lines at 79 characters.
std::vector<std::string> files_written(const std::string &log_name, const std::string &folder)
{
    std::vector<std::string> written;
    std::vector<unsigned char> bytes;
    if (!read_file_bytes(log_name, bytes))
        return written;
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t log_line_length = 79;
    for (std::size_t at = text.find("\\openout"); at != std::string::npos; at = text.find("\\openout", at + 1)) {
        if (at > 0 && text[at - 1] != '\n')
            continue;
        std::string entry;
        for (std::size_t from = at;;) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos)
                end = text.size();
            entry.append(text, from, end - from);
            if (end - from != log_line_length || end == text.size())
                break;
            from = end + 1;
        }
        std::size_t open = entry.find(" = `");
        if (open == std::string::npos || entry.size() < open + 6 || entry.compare(entry.size() - 2, 2, "'.") != 0)
            continue;
        std::string path = full_path(entry.substr(open + 4, entry.size() - open - 6), folder);
        if (std::find(written.begin(), written.end(), path) == written.end())
            written.push_back(path);
    }
    return written;
}

} // namespace

std::unique_ptr<source_lines> source_lines::open(const std::string &dvi_name, std::string &warning)
{
    std::string base = dvi_name.size() > 4 ? dvi_name.substr(0, dvi_name.size() - 4) : dvi_name;
    struct timespec dvi_time, synctex_time;
    std::string found;
    for (const char *ext : {".synctex.gz", ".synctex"}) {
        if (modified_time(base + ext, synctex_time)) {
            found = base + ext;
            break;
        }
    }
    if (found.empty()) {
        warning = "No SyncTeX file `" + base + ".synctex.gz' (latex -synctex=1 writes it); no source lines";
        return nullptr;
    }
    if (modified_time(dvi_name, dvi_time) && older(synctex_time, dvi_time)) {
        warning = "SyncTeX file `" + found + "' is older than `" + dvi_name + "'; no source lines";
        return nullptr;
    }
    std::unique_ptr<scanner> s(new scanner);
    {
        stdout_muted muted;
        s->p = synctex_scanner_new_with_output_file(dvi_name.c_str(), nullptr, 1);
    }
    if (!s->p) {
        warning = "SyncTeX file `" + found + "' cannot be read; no source lines";
        return nullptr;
    }
    std::size_t slash = dvi_name.rfind('/');
    std::string folder =
        slash == std::string::npos ? working_folder() : full_path(dvi_name.substr(0, slash + 1), working_folder());
    return std::unique_ptr<source_lines>(new source_lines(std::move(s), files_written(base + ".log", folder)));
}

source_lines::source_lines(std::unique_ptr<scanner> s, std::vector<std::string> written)
    : scanner_(std::move(s)), written_(std::move(written)), working_dir_(working_folder())
{
}

source_lines::~source_lines() = default;

void source_lines::load_page(std::uint32_t page)
{
    page_ = page;
    nodes_.clear();
    stdout_muted muted;
    synctex_node_p sheet = synctex_sheet(scanner_->p, int(page));
    if (!sheet)
        return;
    // The file and line of each node in the page's order, while the run
    // wrote any file.
    runs_.clear();
    std::vector<std::pair<int, int>> order;
    std::vector<std::size_t> order_of;   // of each of nodes_
    each_node(synctex_node_child(sheet), [&](synctex_node_p n) {
        const char *kind = synctex_node_isa(n);
        int tag = synctex_node_tag(n), line = synctex_node_line(n);
        if (kind && (std::strcmp(kind, "glue") == 0 || std::strcmp(kind, "kern") == 0)) {
            nodes_.push_back({synctex_node_visible_v(n), synctex_node_visible_h(n), synctex_node_visible_width(n),
                              tag, line, kind[0] == 'g', -1});
            order_of.push_back(order.size());
        }
        if (!written_.empty())
            order.emplace_back(tag, line);
    });
    if (!order.empty()) {
        // Each reading of a file has a tag of its own: the lines of its
        // nodes on the page, sorted.
        std::map<int, std::vector<int>> lines_read;
        for (const auto &node : order)
            if (input(node.first).written)
                lines_read[node.first].push_back(node.second);
        for (auto &lines : lines_read) {
            std::sort(lines.second.begin(), lines.second.end());
            lines.second.erase(std::unique(lines.second.begin(), lines.second.end()), lines.second.end());
        }
        std::vector<int> run_at(order.size(), -1);
        for (std::size_t i = 0; i < order.size();) {
            int tag = order[i].first;
            if (!input(tag).written) {
                i++;
                continue;
            }
            written_run run{0, 0, 0};
            std::size_t end = i;
            for (; end < order.size() && order[end].first == tag; end++)
                run_at[end] = int(runs_.size());
            if (end < order.size() && !input(order[end].first).written) {
                run.after_tag = order[end].first;
                run.after_line = order[end].second;
                // The copied lines stand above the line after them: the
                // reading's nodes made once its file had ended carry that
                // line, not one of the file's.
                const std::vector<int> &lines = lines_read[tag];
                auto below = std::lower_bound(lines.begin(), lines.end(), run.after_line);
                if (below != lines.begin())
                    run.last_line = *(below - 1);
            }
            runs_.push_back(run);
            i = end;
        }
        for (std::size_t k = 0; k < nodes_.size(); k++)
            nodes_[k].run = run_at[order_of[k]];
    }
    std::sort(nodes_.begin(), nodes_.end(), [](const node_place &a, const node_place &b) {
        return a.v < b.v || (a.v == b.v && a.h < b.h);
    });
}

// The input file of a tag: its name relative to the working folder when
// it lies in it, "/./" steps taken out.
source_lines::input_file &source_lines::input(int tag)
{
    if (tag < 0)
        tag = 0;
    if (std::size_t(tag) >= inputs_.size())
        inputs_.resize(std::size_t(tag) + 1);
    input_file &f = inputs_[std::size_t(tag)];
    if (!f.named) {
        f.named = true;
        const char *given = synctex_scanner_get_name(scanner_->p, tag);
        f.path = given ? given : "";
        for (std::size_t at; (at = f.path.find("/./")) != std::string::npos;)
            f.path.erase(at, 2);
        f.written = !f.path.empty() &&
                    std::find(written_.begin(), written_.end(), full_path(f.path, working_dir_)) != written_.end();
        f.name = f.path;
        if (f.name.compare(0, 2, "./") == 0)
            f.name.erase(0, 2);
        if (!working_dir_.empty() && f.name.compare(0, working_dir_.size(), working_dir_) == 0)
            f.name.erase(0, working_dir_.size());
    }
    return f;
}

namespace {

bool letter_byte(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
}

// The longest run of letters in a word (bytes from 0x80 up count as
// letters: UTF-8 text).
std::string letters_of(const std::string &text)
{
    std::size_t best = 0, best_len = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (end < text.size() && letter_byte(text[end]))
            end++;
        if (end - i > best_len) {
            best = i;
            best_len = end - i;
        }
        i = end + 1;
    }
    return text.substr(best, best_len);
}

// Whether line holds letters as a word of its own, or as the start or end
// of one (a word that a hyphen parts at a line end is typeset in two).
bool holds_word(const std::string &line, const std::string &letters)
{
    for (std::size_t at = line.find(letters); at != std::string::npos; at = line.find(letters, at + 1)) {
        bool open_before = at == 0 || !letter_byte(line[at - 1]);
        std::size_t end = at + letters.size();
        bool open_after = end == line.size() || !letter_byte(line[end]);
        if (open_before || open_after)
            return true;
    }
    return false;
}

// Whether line n (from 1) of lines holds letters as a word (see holds_word).
bool holds_word_at(const std::vector<std::string> &lines, int n, const std::string &letters)
{
    return n >= 1 && std::size_t(n) <= lines.size() && holds_word(lines[std::size_t(n) - 1], letters);
}

// How far from the line SyncTeX gives a word may stand: text read as a
// macro's argument (a footnote, a title, the body of a box) gets the line
// where the argument ends, so the word stands at it or above it; the last
// word of a paragraph can get the line before its own.
constexpr int lines_above = 30, lines_below = 2;

} // namespace

// The lines of an input file, read when first needed (none when it cannot
// be read).
const std::vector<std::string> &source_lines::lines_of(input_file &f)
{
    if (!f.read) {
        f.read = true;
        std::vector<unsigned char> bytes;
        if (read_file_bytes(f.path, bytes)) {
            std::string text(bytes.begin(), bytes.end());
            for (std::size_t at = 0; at <= text.size();) {
                std::size_t end = text.find('\n', at);
                if (end == std::string::npos)
                    end = text.size();
                f.lines.push_back(text.substr(at, end - at));
                at = end + 1;
            }
        }
    }
    return f.lines;
}

// A file that the run writes and reads back (an example environment that
// writes its body out verbatim and typesets it from the file) is
// overwritten by its next use, and it is not the file one edits: the word
// belongs to the source lines it was copied from. When the run's nodes
// are followed by a node of a file the run did not write, that node was
// made by the code that read the written file back, while TeX read the
// line that ends the copied text (an environment's end): the copied lines
// are taken to be the lines just above it, as many as the readings of the
// file there reach. The word is placed there only when that source line
// holds it.
bool source_lines::copied_line(const written_run &run, const std::string &word, int &tag, int &line)
{
    std::string letters = letters_of(word);
    if (run.after_line <= 0 || run.last_line <= 0 || letters.empty())
        return false;
    const std::vector<std::string> &lines = lines_of(input(run.after_tag));
    // The last copied lines can have no node of their own (what ends the
    // last paragraph is made after the file is read): a line or two more
    // may stand above the end.
    for (int unseen = 0; unseen <= 2; unseen++) {
        int first = run.after_line - 1 - run.last_line - unseen;   // the line before the copied ones
        if (first >= 0 && holds_word_at(lines, first + line, letters)) {
            tag = run.after_tag;
            line += first;
            return true;
        }
    }
    return false;
}

// SyncTeX's line, or when that line of the source does not hold the word,
// the nearest line above it (else just below it) that does; no line below
// upper, the line of the word after it when both come from one macro
// argument. A line from a node before the word (before) is looked below
// first. found tells whether the text was found. A source file that
// cannot be read, or a word found on none of those lines, keeps SyncTeX's
// line.
int source_lines::checked_line(input_file &f, int line, int upper, bool before, const std::string &word,
                                bool &found)
{
    found = false;
    std::string letters = letters_of(word);
    if (letters.empty())
        return line;
    const std::vector<std::string> &lines = lines_of(f);
    auto holds = [&](int n) { return holds_word_at(lines, n, letters); };
    found = true;
    // From a node before the word, the word stands on its line or below.
    for (int d = 0; before && d <= lines_below; d++)
        if (holds(line + d))
            return line + d;
    for (int n = upper; n >= line - lines_above; n--)
        if (holds(n))
            return n;
    for (int d = 1; upper == line && d <= lines_below; d++)
        if (holds(line + d))
            return line + d;
    found = false;
    return line;
}

// The spacing nodes of a word's line were made while TeX read the source
// around it. A kern within the word (between letters) was made on its own
// line: the nearest one to the word's right end is taken. Else the glue or
// kern at or right of its end (the space that ends it in the source), the
// nearest one; but a word broken by a hyphen at the line's end has none
// of its own there (what stands there was made at the paragraph's end),
// so the space before it is taken. Failing all, what an edit query at the
// word's middle finds.
bool source_lines::synctex_place(std::uint32_t page, const typeset_word &w, int &tag, int &line, bool &before)
{
    if (page != page_)
        load_page(page);
    auto low = std::lower_bound(nodes_.begin(), nodes_.end(), w.baseline - baseline_slack,
                                [](const node_place &n, double v) { return n.v < v; });
    const double slack = 0.01;
    // Lines of two boxes (a float, a column) can stand a fraction of a
    // point apart: only the nodes of the baseline nearest the word's count.
    double nearest = w.baseline + 2 * baseline_slack;
    for (auto it = low; it != nodes_.end() && it->v <= w.baseline + baseline_slack; ++it)
        if (std::fabs(it->v - w.baseline) < std::fabs(nearest - w.baseline))
            nearest = it->v;
    bool hyphen_end = !w.text.empty() && w.text.back() == '-';
    const node_place *inside = nullptr, *right = nullptr, *left = nullptr;
    for (auto it = low; it != nodes_.end() && it->v <= w.baseline + baseline_slack; ++it) {
        if (std::fabs(it->v - nearest) > slack)
            continue;
        if (it->h > w.box.left + slack && it->h < w.box.right - slack) {
            if (!inside || it->h > inside->h)
                inside = &*it;
        } else if (it->h >= w.box.right - slack) {
            // Of a glue and a kern at one place, the glue is the space.
            if (!right || it->h < right->h - slack || (it->h <= right->h + slack && it->glue && !right->glue))
                right = &*it;
        } else if (!left || it->h > left->h) {
            left = &*it;
        }
    }
    // The fill at a paragraph's end is no space of the word's own either.
    bool paragraph_end = right && w.font_size > 0 && right->width > w.font_size;
    const node_place *best = inside ? inside : (hyphen_end || paragraph_end) && left ? left : right ? right : left;
    before = best && best == left;
    if (best) {
        tag = best->tag;
        line = best->line;
        if (best->run >= 0 && copied_line(runs_[std::size_t(best->run)], w.text, tag, line))
            before = false;
    } else {
        float h = float((w.box.left + w.box.right) / 2), v = float(w.baseline);
        stdout_muted muted;
        if (synctex_edit_query(scanner_->p, int(page), h, v) <= 0)
            return false;
        synctex_node_p n = synctex_scanner_next_result(scanner_->p);
        if (!n)
            return false;
        tag = synctex_node_tag(n);
        line = synctex_node_line(n);
    }
    return line > 0;
}

void source_lines::place(typeset_line &line, std::size_t count)
{
    std::size_t n = std::min(count, line.words.size());
    raw_.resize(n);
    for (std::size_t k = 0; k < n; k++)
        raw_[k].known = synctex_place(line.words[k].page, line.words[k], raw_[k].tag, raw_[k].line, raw_[k].before);
    // From the right: a word read in one macro argument with the word after
    // it stands at or above that word's line.
    bool next_found = false;
    for (std::size_t k = n; k-- > 0;) {
        typeset_word &w = line.words[k];
        const synctex_line &r = raw_[k];
        if (!r.known) {
            w.file.clear();
            next_found = false;
            continue;
        }
        int upper = r.line;
        if (k + 1 < n && next_found && raw_[k + 1].known && raw_[k + 1].tag == r.tag && raw_[k + 1].line == r.line)
            upper = std::min(upper, line.words[k + 1].line);
        input_file &f = input(r.tag);
        w.file = f.name;
        w.line = checked_line(f, r.line, upper, r.before, w.text, next_found);
        if (w.file.empty())
            next_found = false;
    }
}

} // namespace wordsift
