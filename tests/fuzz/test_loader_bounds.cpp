// What a damaged or hostile parameter file can make the loader do: records
// shared by many directory entries are loaded once, records that overlap
// are refused, and a count the file cannot back ends as a short read.
#include "args.h"
#include "exit.h"
#include "loader.h"
#include "paths.h"
#include "run.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

static const std::string kept = std::string(SIFT_FUZZ_REGRESSIONS) + "/load/";

// Loads the file at path in process; returns the exit code of its fatal
// error, or 0.
static int load(const std::string &path)
{
    path_init(wordsift_path().c_str());
    std::strcpy(dat_fname, path.c_str());
    output_name = "DEFAULT";
    conversion_name = "DEFAULT";
    try {
        load_data_file();
        return 0;
    } catch (const program_exit &e) {
        return e.rc;
    }
}

TEST(LoaderBounds, EntriesSharingARecordShareItsCopy)
{
    // 20000 font entries point to one record of 20000 symbols, all on 255.
    ASSERT_EQ(load(kept + "shared-record-20000-entries.wst"), 0);
    ASSERT_EQ(font_count, 20000u);
    for (unsigned i = 0; i < font_count; i++)
        ASSERT_EQ(font_table[i].encoding_ptr, font_table[0].encoding_ptr) << i;
    EXPECT_EQ(font_table[0].encoding_ptr->lengths[255], 20000u);
    EXPECT_EQ(font_table[0].encoding_ptr->lengths[254], 0u);
}

TEST(LoaderBounds, OverlappingRecordsAreRefused)
{
    // Each record lies inside the symbols of the one before: together they
    // hold far more symbols than the file.
    std::string path = kept + "nested-records.wst";
    run_result r = run_command({wordsift_path(), "-q", "-d", path, test_source_dir() + "/../fuzz/fixtures/small.dvi"},
                               {"", {"TFMFONTS=" + test_source_dir() + "/../fuzz/fixtures/fonts"}, "", ""});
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
    EXPECT_EQ(load(path), 2);
}
