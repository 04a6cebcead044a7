#include "synctex_lines.h"

#include <synctex_parser.h>

#include <algorithm>
#include <cmath>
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

// The glue and kern nodes under node, at every depth.
template <typename F> void each_spacing_node(synctex_node_p node, F &&f)
{
    for (; node; node = synctex_node_sibling(node)) {
        const char *kind = synctex_node_isa(node);
        if (kind && (std::string(kind) == "glue" || std::string(kind) == "kern"))
            f(node);
        each_spacing_node(synctex_node_child(node), f);
    }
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
    s->p = synctex_scanner_new_with_output_file(dvi_name.c_str(), nullptr, 1);
    if (!s->p) {
        warning = "SyncTeX file `" + found + "' cannot be read; no source lines";
        return nullptr;
    }
    return std::unique_ptr<source_lines>(new source_lines(std::move(s)));
}

source_lines::source_lines(std::unique_ptr<scanner> s) : scanner_(std::move(s))
{
    std::vector<char> cwd(4096);
    if (getcwd(cwd.data(), cwd.size()))
        working_dir_ = std::string(cwd.data()) + "/";
}

source_lines::~source_lines() = default;

void source_lines::load_page(std::uint32_t page)
{
    page_ = page;
    nodes_.clear();
    synctex_node_p sheet = synctex_sheet(scanner_->p, int(page));
    if (!sheet)
        return;
    each_spacing_node(synctex_node_child(sheet), [&](synctex_node_p n) {
        nodes_.push_back({synctex_node_visible_v(n), synctex_node_visible_h(n), synctex_node_tag(n),
                          synctex_node_line(n)});
    });
    std::sort(nodes_.begin(), nodes_.end(), [](const node_place &a, const node_place &b) {
        return a.v < b.v || (a.v == b.v && a.h < b.h);
    });
}

// The input file of a tag: relative to the working folder when it lies in
// it, "/./" steps taken out.
const std::string &source_lines::file_name(int tag)
{
    if (tag < 0)
        tag = 0;
    if (std::size_t(tag) >= names_.size())
        names_.resize(std::size_t(tag) + 1);
    std::string &name = names_[std::size_t(tag)];
    if (name.empty()) {
        const char *given = synctex_scanner_get_name(scanner_->p, tag);
        name = given ? given : "";
        for (std::size_t at; (at = name.find("/./")) != std::string::npos;)
            name.erase(at, 2);
        if (name.compare(0, 2, "./") == 0)
            name.erase(0, 2);
        if (!working_dir_.empty() && name.compare(0, working_dir_.size(), working_dir_) == 0)
            name.erase(0, working_dir_.size());
    }
    return name;
}

// The spacing nodes of a word's line were made while TeX read the source
// around it. A kern within the word (between letters) was made on its own
// line: the nearest one to the word's right end is taken. Else the glue or
// kern at or right of its end (the space that ends it in the source), the
// nearest one; but a word broken by a hyphen at the line's end has none
// of its own there (what stands there was made at the paragraph's end),
// so the space before it is taken. Failing all, what an edit query at the
// word's middle finds.
bool source_lines::place_word(std::uint32_t page, typeset_word &w)
{
    if (page != page_)
        load_page(page);
    auto low = std::lower_bound(nodes_.begin(), nodes_.end(), w.baseline - baseline_slack,
                                [](const node_place &n, double v) { return n.v < v; });
    const double slack = 0.01;
    bool hyphen_end = !w.text.empty() && w.text.back() == '-';
    const node_place *inside = nullptr, *right = nullptr, *left = nullptr;
    for (auto it = low; it != nodes_.end() && it->v <= w.baseline + baseline_slack; ++it) {
        if (it->h > w.box.left + slack && it->h < w.box.right - slack) {
            if (!inside || it->h > inside->h)
                inside = &*it;
        } else if (it->h >= w.box.right - slack) {
            if (!right || it->h < right->h)
                right = &*it;
        } else if (!left || it->h > left->h) {
            left = &*it;
        }
    }
    const node_place *best = inside ? inside : hyphen_end && left ? left : right ? right : left;
    int tag, line;
    if (best) {
        tag = best->tag;
        line = best->line;
    } else {
        float h = float((w.box.left + w.box.right) / 2), v = float(w.baseline);
        if (synctex_edit_query(scanner_->p, int(page), h, v) <= 0)
            return false;
        synctex_node_p n = synctex_scanner_next_result(scanner_->p);
        if (!n)
            return false;
        tag = synctex_node_tag(n);
        line = synctex_node_line(n);
    }
    if (line <= 0)
        return false;
    w.file = file_name(tag);
    w.line = line;
    return !w.file.empty();
}

void source_lines::place(typeset_line &line)
{
    for (typeset_word &w : line.words)
        if (!place_word(line.page.index, w))
            w.file.clear();
}

} // namespace wordsift
