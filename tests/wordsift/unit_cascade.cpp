// The cascade in-process: a very deep chain of levels is walked without
// one nested call per level.
#include "args.h"
#include "cascade.h"
#include "common.h"
#include "loader.h"
#include "memo.h"
#include "paths.h"

#include <cstring>

TEST(CascadeDepth, HundredThousandLevels)
{
    std::string dir = scratch_dir("unit_cascade_depth");
    write_file(dir + "/t.wst", basic_wst().bytes());
    path_init(wordsift_path().c_str());
    std::string name = dir + "/t.wst";
    std::strcpy(dat_fname, name.c_str());
    conversion_name = output_name = "DEFAULT";
    load_data_file();

    std::FILE *out = std::tmpfile();
    output_file = out;
    cascade_reset();
    // Each level has applied a production, so it passes every symbol on.
    automaton *ap = auto0;
    for (int i = 1; i < 100000; i++) {
        ap->more_flag = 1;
        ap->next = create_automaton(ap->level + 1);
        ap = ap->next;
    }
    convert_code(find_string("a"));
    convert_code(find_string("b"));
    EXPECT_EQ(automatons, 100000);
    std::fflush(out);
    std::rewind(out);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, out), 2u);
    EXPECT_STREQ(text, "ab");
    output_file = stdout;
    std::fclose(out);
    cascade_reset();
}
