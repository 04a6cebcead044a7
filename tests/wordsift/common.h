// The usual fixture of the converter tests: a 10 pt font "tf" whose letters
// a..z have the symbols of the same names, and a parameter file "t.wst"
// whose output table prints them with NEWLINE as "\n", WORDSPACE as " ",
// NEWPAGE as "|" and START and END as nothing.
#pragma once

#include "fixtures.h"

#include <gtest/gtest.h>

inline wst_writer basic_wst()
{
    wst_writer w;
    wst_writer::encoding_def tf{"tf", {}};
    wst_writer::output_def out{"DEFAULT", {{"NEWLINE", "\n"}, {"WORDSPACE", " "}, {"NEWPAGE", "|"}, {"START", ""}, {"END", ""}}};
    for (char c = 'a'; c <= 'z'; c++) {
        tf.codes[c] = {std::string(1, c)};
        out.entries.push_back({std::string(1, c), std::string(1, c)});
    }
    w.fonts.push_back(tf);
    w.outputs.push_back(out);
    w.conversions.push_back({"DEFAULT", {}});
    return w;
}

// A folder with tf.tfm, t.wst (from w) and in.dvi (from d).
inline std::string basic_dir(const std::string &name, const std::string &dvi, wst_writer w = basic_wst(),
                             const tfm_font &tfm = tfm_font())
{
    return fixture_dir(name, {{"tf.tfm", tfm.bytes()}, {"t.wst", w.bytes()}, {"in.dvi", dvi}});
}

// The start of a document in font tf (number 1) at 10 pt, on page 1.
inline dvi_writer doc_start()
{
    dvi_writer d;
    d.pre().bop({1}).fnt_def(1, "tf").fnt(1);
    return d;
}

inline run_result convert(const std::string &dir, std::vector<std::string> args = {})
{
    args.insert(args.begin(), {"-q", "-d", dir + "/t.wst"});
    args.push_back(dir + "/in.dvi");
    return run_wordsift(args, dir);
}
