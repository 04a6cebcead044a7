// Walking DVI files: preamble, commands, the position stack and the errors.
#include "common.h"

TEST(Dvi, PlainTextWithSpacesAndPages)
{
    dvi_writer d = doc_start();
    d.text("ab").right(200000).text("cd").down(655360).text("ef").eop().bop({2}).text("g").eop().post();
    std::string dir = basic_dir("dvi_plain", d.b);
    run_result r = convert(dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "ab cd\nef|g|");
    EXPECT_EQ(r.err, "");
}
