// What hostile input can make the converter do. A parameter file: records
// shared by many directory entries are loaded once, records that overlap
// are refused, a count the file cannot back ends as a short read. A
// conversion table: rewriting handed on to ever new levels ends as a loop.
#include "in_process.h"
#include "run.h"

#include <gtest/gtest.h>
#include <string>

using namespace wordsift;

static const std::string kept = std::string(SIFT_FUZZ_REGRESSIONS) + "/load/";
static const std::string fixtures = test_source_dir() + "/../fuzz/fixtures";

// Runs the converter program on the fixed small DVI file with the TFM files
// of the fixtures.
static run_result convert(const std::string &table)
{
    return run_command({wordsift_path(), "-q", "-d", table, fixtures + "/small.dvi"},
                       {"", {"TFMFONTS=" + fixtures + "/fonts", "MKTEXTFM=0"}, "", ""});
}


TEST(LoaderBounds, EntriesSharingARecordShareItsCopy)
{
    // 20000 font entries point to one record of 20000 symbols, all on 255.
    std::shared_ptr<const parameter_tables> tables;
    ASSERT_EQ(load_tables(kept + "shared-record-20000-entries.wst", tables), 0);
    const std::vector<named_encoding> &fonts = tables->font_table;
    ASSERT_EQ(fonts.size(), 20000u);
    for (const named_encoding &f : fonts)
        ASSERT_EQ(f.encoding_ptr, fonts[0].encoding_ptr);
    EXPECT_EQ(fonts[0].encoding_ptr->lengths[255], 20000u);
    EXPECT_EQ(fonts[0].encoding_ptr->lengths[254], 0u);
}

TEST(LoaderBounds, OverlappingRecordsAreRefused)
{
    // Each record lies inside the symbols of the one before: together they
    // hold far more symbols than the file.
    std::string path = kept + "nested-records.wst";
    run_result r = convert(path);
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("Invalid parameter file `" + path + "' (font table)"), std::string::npos) << r.err;
}

TEST(LoaderBounds, CountsBeyondTheFileAreShortReads)
{
    // The shared-record file cut short inside the font directory, which
    // still claims its 20000 entries.
    std::string bytes = read_file(kept + "shared-record-20000-entries.wst");
    std::string path = scratch_dir("loader_bounds") + "/cut.wst";
    write_file(path, bytes.substr(0, bytes.size() / 2));
    std::shared_ptr<const parameter_tables> tables;
    EXPECT_EQ(load_tables(path, tables), 2);
}

TEST(CascadeBounds, RewritingHandedOnWithoutEndIsALoop)
{
    // a b -> a c and c -> b: every level rewrites the a b it was given and
    // hands a b on to a new level ('o' is a, 'r' is c; the text has "or").
    std::string dir = scratch_dir("cascade_bounds");
    run_result c = run_command({siftcomp_path(), "-q",
                                std::string(SIFT_FUZZ_REGRESSIONS) + "/roundtrip/levels-without-end.par",
                                dir + "/levels.wst"});
    ASSERT_EQ(c.rc, 0) << c.err;
    run_result r = convert(dir + "/levels.wst");
    EXPECT_EQ(r.rc, 3);
    EXPECT_NE(r.err.find("Loop in conversion table?"), std::string::npos) << r.err;
    // What was written before the loop stays written.
    EXPECT_EQ(r.out.substr(0, 7), "<START>");
}
