// String lookups of the loader, in-process.
#include "args.h"
#include "common.h"
#include "loader.h"
#include "paths.h"
#include "wst_format.h"

#include <cstring>

TEST(StringLookup, ExactAndCaseInsensitive)
{
    std::string dir = scratch_dir("unit_lookup");
    wst_file w = basic_wst();
    unsigned upper = w.sym("CMR10");
    unsigned lower = w.sym("cmr10");
    unsigned accented = w.sym("\xC9t");
    unsigned empty = w.sym("");
    write_file(dir + "/t.wst", w.bytes());
    path_init(wordsift_path().c_str());
    std::strcpy(dat_fname, (dir + "/t.wst").c_str());
    conversion_name = output_name = "DEFAULT";
    load_data_file();

    EXPECT_EQ(find_string("cmr10"), lower);
    EXPECT_EQ(find_string("Cmr10"), no_symbol);
    EXPECT_EQ(find_icase_string("Cmr10"), upper);   // the smaller number wins
    EXPECT_EQ(find_icase_string("cmr10"), upper);
    EXPECT_EQ(find_icase_string("\xC9T"), accented);
    EXPECT_EQ(find_icase_string("\xE9t"), no_symbol);   // only A..Z fold
    EXPECT_EQ(find_stringn("", 0), empty);
    EXPECT_EQ(find_stringn("END", 3), unsigned(sym_end));
    EXPECT_EQ(find_stringn("ENDX", 3), unsigned(sym_end));
    EXPECT_EQ(find_string("nothing"), no_symbol);
}
