// Source lines of typeset words, from the SyncTeX file that latex -synctex=1
// writes beside the DVI file (NAME.synctex.gz or NAME.synctex).
#pragma once

#include "line_words.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wordsift {

class source_lines {
public:
    // Opens the SyncTeX file of the DVI file dvi_name. Without one, or with
    // one older than the DVI file (which would give wrong lines), returns
    // null and says why in warning.
    static std::unique_ptr<source_lines> open(const std::string &dvi_name, std::string &warning);
    ~source_lines();
    source_lines(const source_lines &) = delete;
    source_lines &operator=(const source_lines &) = delete;

    // Sets the file and line of the first count words of line (all of them
    // by default) that the SyncTeX file places (the others keep an empty
    // file). SyncTeX's line is checked against the source file's text (see
    // checked_line). A word that SyncTeX places in a file the run itself
    // wrote and read back is placed in the source it was copied from where
    // that can be told (see copied_line).
    void place(typeset_line &line, std::size_t count = SIZE_MAX);

private:
    struct scanner;
    // A glue or kern node of the current page: where it stands and its
    // width, in big points from the page's top-left corner, its input file
    // and line.
    struct node_place {
        double v, h, width;
        int tag, line;
        bool glue;   // else a kern
        int run;     // its written_run on the page, or -1
    };
    // Nodes next to each other in the page's order that come from one
    // reading of a file the run wrote (a run of them): the most lines the
    // reading reaches, and the file and line of the node after them (0
    // when there is none, or it comes from a written file too).
    struct written_run {
        int last_line, after_tag, after_line;
    };
    explicit source_lines(std::unique_ptr<scanner> s, std::vector<std::string> written);
    void load_page(std::uint32_t page);
    // The input file and line that SyncTeX's nodes give a word.
    // before: the node stands before the word (its line or one above).
    bool synctex_place(std::uint32_t page, const typeset_word &w, int &tag, int &line, bool &before);
    // An input file that SyncTeX names: its path, its name as shown,
    // whether the run wrote it, and its lines once they are needed.
    struct input_file {
        bool named = false, read = false, written = false;
        std::string path, name;
        std::vector<std::string> lines;
    };
    input_file &input(int tag);
    const std::vector<std::string> &lines_of(input_file &f);
    bool copied_line(const written_run &run, const std::string &word, int &tag, int &line);
    int checked_line(input_file &f, int line, int upper, bool before, const std::string &word, bool &found);
    struct synctex_line {
        bool known, before;
        int tag, line;
    };
    std::vector<synctex_line> raw_;            // of the words of the line being placed

    std::unique_ptr<scanner> scanner_;
    std::uint32_t page_ = 0;                   // whose nodes are loaded
    std::vector<node_place> nodes_;            // sorted by baseline, then h
    std::vector<written_run> runs_;            // of the current page
    std::vector<std::string> written_;         // paths of the files the run wrote
    std::vector<input_file> inputs_;           // by tag
    std::string working_dir_;                  // ending in '/'
};

} // namespace wordsift
