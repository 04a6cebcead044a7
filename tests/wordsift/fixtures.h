// Writers of synthetic DVI, TFM and binary parameter files for the converter
// tests, and a runner that points the converter at a fixture folder.
#pragma once

#include "run.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Big-endian byte helpers.
void put8(std::string &b, unsigned v);
void put16(std::string &b, unsigned v);
void put24(std::string &b, unsigned v);
void put32(std::string &b, std::uint32_t v);

struct dvi_writer {
    std::string b;
    dvi_writer &pre(std::int32_t num = 25400000, std::int32_t den = 473628672, std::int32_t mag = 1000,
                    const std::string &comment = "test");
    dvi_writer &bop(const std::vector<std::int32_t> &counts = {1});
    dvi_writer &eop();
    dvi_writer &set(std::int32_t code);   // set_char_n or set1..set4
    dvi_writer &put(std::int32_t code);   // put1..put4
    dvi_writer &text(const std::string &chars);   // set_char for each byte
    dvi_writer &right(std::int32_t b);    // right4
    dvi_writer &down(std::int32_t a);     // down4
    dvi_writer &push();
    dvi_writer &pop();
    dvi_writer &fnt_def(std::int32_t k, const std::string &name, std::int32_t s = 655360,
                        std::int32_t d = 655360, std::int32_t checksum = 0);
    dvi_writer &fnt(std::int32_t k);      // fnt_num_k or fnt4
    dvi_writer &rule(std::int32_t height, std::int32_t width, bool move = true);
    dvi_writer &special(const std::string &bytes);
    dvi_writer &cmd(unsigned byte);       // any raw byte
    dvi_writer &post();
};

// A TFM file: all lengths are derived from the contents unless changed
// afterwards in the bytes (the twelve u16 at the start).
struct tfm_font {
    std::int32_t checksum = 0;
    std::int32_t design_size = 10 << 20;   // 10 pt
    std::string coding_scheme = "TEST";
    int bc = 0, ec = 127;
    std::vector<std::int32_t> widths = {0, 524288};   // fix_words; index 0 is 0
    std::vector<unsigned> width_index;  // per code bc..ec; empty: index 1 for all
    // slant, space, stretch, shrink, x-height, quad, extra space
    std::vector<std::int32_t> params = {0, 262144, 131072, 65536, 451384, 1048576, 65536};
    std::string bytes() const;
};

// A binary parameter file written straight from tables; conversion rules
// are built into a prefix tree the way the compiler builds them.
struct wst_writer {
    std::vector<std::string> strings;   // starts with the twelve reserved ones
    wst_writer();
    unsigned sym(const std::string &name);   // string number, added when new

    struct output_def {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;   // symbol, text
    };
    struct encoding_def {
        std::string name;
        std::map<int, std::vector<std::string>> codes;
    };
    struct rule {
        std::vector<std::string> in, out;
    };
    struct conversion_def {
        std::string name;
        std::vector<rule> rules;
    };
    std::vector<output_def> outputs;
    std::vector<encoding_def> fonts, layouts;
    std::vector<std::string> letters;
    std::vector<conversion_def> conversions;

    std::string bytes();
};

// A fresh fixture folder with the given files written into it.
std::string fixture_dir(const std::string &name, const std::map<std::string, std::string> &files);

// Runs the converter with TFM files searched in dir first (and no font
// generation), extra args before the file arguments as given.
run_result run_wordsift(const std::vector<std::string> &args, const std::string &dir,
                    const std::vector<std::string> &env = {});

// Compiles parameter-file source with siftcomp into dir/name.wst.
void compile_par(const std::string &dir, const std::string &name, const std::string &source);
