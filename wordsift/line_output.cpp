#include "line_output.h"

#include "file_sink.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <unistd.h>

namespace wordsift {

namespace {

// Two decimals of a big point are finer than any glyph's detail.
double rounded(double bp)
{
    return std::round(bp * 100) / 100;
}

} // namespace

line_writer::line_writer(const line_output_options &options, std::FILE *out, source_lines *places)
    : options_(options), out_(out), places_(places), line_flush_(isatty(fileno(out)) != 0)
{
}

void line_writer::operator()(typeset_line &line)
{
    // -s alone needs the place of the first word only.
    if (places_)
        places_->place(line, options_.json || options_.spell ? SIZE_MAX : 1);
    if (options_.spell) {
        spelling_.add(line);
        return;
    }
    text_.clear();
    if (options_.json) {
        if (line.words.empty())
            return;
        json_line(line);
    } else {
        if (options_.source_lines && !line.words.empty() && !line.words[0].file.empty())
            text_ += line.words[0].file + ":" + std::to_string(line.words[0].line) + ":";
        if (options_.page_numbers) {
            const page_record &page = line.text_page;
            text_ += options_.physical_pages ? std::to_string(page.index) : page_number_text(page.counts);
            text_ += ':';
        }
        text_ += line.text;
        if (line.ended)
            text_ += '\n';
    }
    if (std::fwrite(text_.data(), 1, text_.size(), out_) != text_.size())
        output_error();
    if (line_flush_ && std::fflush(out_) != 0)
        output_error();
}

int line_writer::report_misspelled()
{
    std::set<std::string> unique;
    for (const spelled_word &w : spelling_.words) {
        unique.insert(w.text);
        if (!w.hyphenated.empty())
            unique.insert(w.hyphenated);
    }
    std::set<std::string> wrong = misspelled(unique, options_.spelling);
    bool any = false;
    for (const spelled_word &w : spelling_.words) {
        if (!wrong.count(w.text) || (!w.hyphenated.empty() && !wrong.count(w.hyphenated)))
            continue;
        any = true;
        std::string where = w.file.empty() ? options_.dvi_name + ":" + std::to_string(w.page)
                                           : w.file + ":" + std::to_string(w.line);
        std::fprintf(out_, "%s: %s\n", where.c_str(), w.text.c_str());
    }
    return any ? misspelled_code : 0;
}

// One JSON object per typeset line. A line of the text output holds
// several where the tables join a word hyphenated at a line end (the
// rest of the next line follows it): it is parted before each word
// whose glyphs begin a typeset line, each part's text as the text
// output gives it, the white space between the parts left out.
void line_writer::json_line(const typeset_line &line)
{
    const std::vector<typeset_word> &all = line.words;
    for (std::size_t first = 0, last; first < all.size(); first = last) {
        last = first + 1;
        while (last < all.size() && !all[last].starts_line)
            last++;
        std::size_t from = first == 0 ? 0 : all[first].offset;
        std::size_t to = last == all.size() ? line.text.size() : all[last - 1].offset + all[last - 1].text.size();
        nlohmann::ordered_json record;
        record["page"] = all[first].page;
        record["count0"] = all[first].count0;
        record["text"] = line.text.substr(from, to - from);
        nlohmann::ordered_json words = nlohmann::ordered_json::array();
        bool margin = true;
        for (std::size_t k = first; k < last; k++) {
            const typeset_word &w = all[k];
            nlohmann::ordered_json word;
            word["text"] = w.text;
            if (!w.file.empty()) {
                word["file"] = w.file;
                word["line"] = w.line;
            }
            word["box"] = {rounded(w.box.left), rounded(w.box.top), rounded(w.box.right),
                           rounded(w.box.bottom)};
            if (w.margin)
                word["margin"] = true;
            margin = margin && w.margin;
            words.push_back(std::move(word));
        }
        record["words"] = std::move(words);
        // A running head or page-number footer, in its place but not
        // part of the running text.
        if (margin)
            record["margin"] = true;
        text_ += record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    }
}

} // namespace wordsift
