// The loaded parameter file in-process: string lookups, and a record whose
// symbols run past the end of the file.
#include "common.h"
#include "in_process.h"

using namespace wordsift;

TEST(StringLookup, ExactAndCaseInsensitive)
{
    std::string dir = scratch_dir("unit_lookup");
    wst_writer w = basic_wst();
    unsigned upper = w.sym("CMR10");
    unsigned lower = w.sym("cmr10");
    unsigned accented = w.sym("\xC9t");
    unsigned empty = w.sym("");
    write_file(dir + "/t.wst", w.bytes());
    std::shared_ptr<const parameter_tables> tables;
    ASSERT_EQ(load_tables(dir + "/t.wst", tables), 0);
    const parameter_tables &t = *tables;

    EXPECT_EQ(t.find_string("cmr10"), lower);
    EXPECT_EQ(t.find_string("Cmr10"), no_symbol);
    EXPECT_EQ(t.find_icase_string("Cmr10"), upper);   // the smaller number wins
    EXPECT_EQ(t.find_icase_string("cmr10"), upper);
    EXPECT_EQ(t.find_icase_string("\xC9T"), accented);
    EXPECT_EQ(t.find_icase_string("\xE9t"), no_symbol);   // only A..Z fold
    EXPECT_EQ(t.find_stringn("", 0), empty);
    EXPECT_EQ(t.find_stringn("END", 3), unsigned(sym_end));
    EXPECT_EQ(t.find_stringn("ENDX", 3), unsigned(sym_end));
    EXPECT_EQ(t.find_string("nothing"), no_symbol);
}

// A font record whose size field claims more symbols than the file holds
// is a short read, whether the claim is a little or far beyond the file.
TEST(LoaderBounds, RecordPastTheEndIsAShortRead)
{
    std::string dir = scratch_dir("unit_loader_record");
    std::string bytes = basic_wst().bytes();
    // The font directory: its position is the third word after the magic.
    auto u32 = [&bytes](std::size_t p) {
        return std::uint32_t(std::uint8_t(bytes[p])) << 24 | std::uint32_t(std::uint8_t(bytes[p + 1])) << 16 |
               std::uint32_t(std::uint8_t(bytes[p + 2])) << 8 | std::uint8_t(bytes[p + 3]);
    };
    std::uint32_t dir_pos = u32(12);
    std::uint32_t record = u32(dir_pos + 2 + 2);   // one entry: name, then its record's position
    unsigned chars = unsigned(std::uint8_t(bytes[record])) << 8 | std::uint8_t(bytes[record + 1]);
    std::size_t symbols_at = record + 4 + 2 * (chars + 1);
    unsigned just_past = unsigned((bytes.size() - symbols_at) / 2 + 1);
    for (unsigned size : {just_past, unsigned(bytes.size()), 0xFFFFu}) {
        std::string damaged = bytes;
        damaged[record + 2] = char(size >> 8);
        damaged[record + 3] = char(size);
        std::string path = dir + "/s" + std::to_string(size) + ".wst";
        write_file(path, damaged);
        std::shared_ptr<const parameter_tables> tables;
        std::string message;
        EXPECT_EQ(load_tables(path, tables, &message), 2) << size;
        EXPECT_EQ(message, "Cannot read from input file `" + path + "'") << size;
    }
}
