// Finding, checking and loading the binary parameter file.
#include "common.h"

static std::uint32_t u32at(const std::string &b, std::size_t at)
{
    // Big-endian 32-bit read at a byte offset, the byte order the parameter file uses throughout.
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

static unsigned u16at(const std::string &b, std::size_t at)
{
    // Big-endian 16-bit read.
    return (unsigned(std::uint8_t(b[at])) << 8) | std::uint8_t(b[at + 1]);
}

static void set16(std::string &b, std::size_t at, unsigned v)
{
    // Overwrites two bytes in place, high byte first.
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

// Position of the first table of the directory whose position the header
// field (0 strings, 1 conversion, 2 font, 3 layout, 4 output, 5 letters) holds.
static std::size_t first_table(const std::string &b, int field)
{
    // The header has four leading bytes, the magic in bytes 0 to 2 and the version in byte 3,
    // followed by one 32-bit directory position per field.
    std::size_t dir = u32at(b, 4 + 4 * field);
    unsigned k = u16at(b, dir);
    // A directory holds a 16-bit count k and k 16-bit entries, then the 32-bit table positions;
    // this returns the first position.
    return u32at(b, dir + 2 + 2 * k);
}

static dvi_writer short_doc()
{
    dvi_writer d = doc_start();
    d.text("pq").eop().post();
    return d;
}

// A table with one rule, so that the automaton has productions and targets.
static wst_writer rule_wst()
{
    wst_writer w = basic_wst();
    // p q becomes r; in the undamaged case short_doc's "pq" comes out as "r|".
    w.conversions[0].rules = {{{"p", "q"}, {"r"}}};
    w.letters = {"p", "q"};
    return w;
}

struct damage {
    const char *what;
    // Edits the bytes of a valid file in place.
    void (*apply)(std::string &b);
    std::string message;   // after "\n*** ", with %s standing for the file name
    int rc;
};

TEST(Loader, DamagedFilesAreRefused)
{
    // Every damage is found while loading, before any text is written, and ends with exit code 2.
    const damage cases[] = {
        {"magic", [](std::string &b) { b[1] = 'x'; }, "`%s' is not a binary wordsift parameter file", 2},
        {"version", [](std::string &b) { b[3] = 2; }, "Unsupported data file version", 2},
        {"short header", [](std::string &b) { b.resize(20); }, "Cannot read from input file `%s'", 2},
        {"cut in the middle", [](std::string &b) { b.resize(b.size() / 2); }, "Cannot read from input file `%s'", 2},
        {"string section past the end", [](std::string &b) { set16(b, 4, 0x7FFF); },
         "Cannot read from input file `%s'", 2},
        {"letter beyond the pool",
         [](std::string &b) {
             // Offset 24 is the letters field (4 + 4·5). Its first entry, after the count, is set
             // to the string count read at offset 28, which is one past the last valid string
             // index.
             std::size_t at = u32at(b, 24);
             set16(b, at + 2, u16at(b, 28));
         },
         "Invalid letters table", 2},
        {"too few strings", [](std::string &b) { set16(b, 28, 11); }, "Invalid parameter file `%s' (strings)", 2},
        {"string offsets decrease", [](std::string &b) { set16(b, 28 + 4 + 2 * 3, 0); },
         "Invalid parameter file `%s' (strings)", 2},
        {"chars above 256", [](std::string &b) { set16(b, first_table(b, 2), 300); },
         "Invalid parameter file `%s' (font table)", 2},
        {"encoding symbol beyond the pool",
         [](std::string &b) {
             // The font table starts with its character count; past the 6-byte head and 2·chars
             // bytes lies the first encoding symbol, set here to an index far beyond the pool.
             std::size_t at = first_table(b, 2);
             unsigned chars = u16at(b, at);
             set16(b, at + 6 + 2 * chars, 0xFFFE);
         },
         "Invalid parameter file `%s' (font table)", 2},
        {"encoding offsets beyond their block",
         [](std::string &b) {
             std::size_t at = first_table(b, 2);
             // at + 4 + 2·112 is the offset entry for character code 112, p, the first letter of
             // short_doc; 0x4000 points past the symbol block.
             set16(b, at + 4 + 2 * 112, 0x4000);
         },
         "Invalid parameter file `%s' (font table)", 2},
        {"output bucket start beyond the entries",
         [](std::string &b) {
             std::size_t at = first_table(b, 4);
             unsigned e = u16at(b, at);
             // After the count e and the e four-byte entries come the bucket starts. Bucket 100 is
             // pointed at e + 5, five past the last entry.
             set16(b, at + 2 + 4 * e + 2 * 100, e + 5);
         },
         "Invalid parameter file `%s' (output table)", 2},
        {"output text beyond the pool",
         [](std::string &b) {
             std::size_t at = first_table(b, 4);
             // The second 16-bit half of the first entry, its text, is set beyond the pool.
             set16(b, at + 2 + 2, 0x7000);
         },
         "Invalid parameter file `%s' (output table)", 2},
        {"no states", [](std::string &b) { set16(b, first_table(b, 1), 0); },
         "Invalid parameter file `%s' (conversion table)", 2},
        {"default production beyond the productions",
         [](std::string &b) {
             std::size_t at = first_table(b, 1);
             // The conversion table's 12-byte head holds the counts S, P, Z and T, and each later
             // block is found by summing the sizes those counts give.
             unsigned S = u16at(b, at), P = u16at(b, at + 2), Z = u16at(b, at + 4);
             // Past the 2·P, 2·S and 2·Z blocks lie per-state entries. Entry 2 gets production 7,
             // which this one-rule table does not have.
             set16(b, at + 12 + 2 * P + 2 * S + 2 * Z + 2 * 2, 7);
         },
         "Invalid parameter file `%s' (conversion table)", 2},
        {"production symbol beyond the pool",
         [](std::string &b) {
             std::size_t at = first_table(b, 1);
             unsigned S = u16at(b, at), P = u16at(b, at + 2);
             // The first 16-bit value after the 2·P and 2·S blocks is a production symbol, set
             // here beyond the pool.
             set16(b, at + 12 + 2 * P + 2 * S, 0x7000);
         },
         "Invalid parameter file `%s' (conversion table)", 2},
        {"transition target beyond the states",
         [](std::string &b) {
             std::size_t at = first_table(b, 1);
             unsigned S = u16at(b, at), P = u16at(b, at + 2), Z = u16at(b, at + 4), T = u16at(b, at + 6);
             std::size_t hashed = at + 12 + 2 * P + 4 * S + 2 * Z + 4 * T;
             // Hashed transitions are six bytes each, and +4 is the target of the first one. S is
             // one past the highest state.
             set16(b, hashed + 4, S);
         },
         "Invalid parameter file `%s' (conversion table)", 2},
        {"transition bucket start beyond the transitions",
         [](std::string &b) {
             std::size_t at = first_table(b, 1);
             unsigned S = u16at(b, at), P = u16at(b, at + 2), Z = u16at(b, at + 4), T = u16at(b, at + 6);
             std::size_t starts = at + 12 + 2 * P + 4 * S + 2 * Z + 10 * T;
             // The bucket starts follow the 6·T hashed block. Entry 257 is set to T + 1, one past
             // the end.
             set16(b, starts + 2 * 257, T + 1);
         },
         "Invalid parameter file `%s' (conversion table)", 2},
        {"table position past the end",
         [](std::string &b) {
             std::size_t dir = u32at(b, 8);   // conversion directory
             // Byte dir + 4 is the high byte of the first table position when the directory holds
             // one entry, so 0x10 moves it far past the end of the file.
             b[dir + 4] = 0x10;
         },
         "Cannot read from input file `%s'", 2},
    };
    const std::string good = rule_wst().bytes();
    for (const damage &c : cases) {
        std::string b = good;
        c.apply(b);
        // A fresh fixture for each case, so no damage carries over.
        std::string dir = fixture_dir("loader_damage", {{"tf.tfm", tfm_font().bytes()}, {"t.wst", b}, {"in.dvi", short_doc().b}});
        run_result r = convert(dir);
        std::string msg = c.message;
        auto at = msg.find("%s");
        if (at != std::string::npos)
            msg.replace(at, 2, dir + "/t.wst");
        EXPECT_EQ(r.rc, c.rc) << c.what;
        EXPECT_EQ(r.err, "\n*** " + msg + "\n") << c.what;
        // Nothing is printed, as the damage is caught before converting.
        EXPECT_EQ(r.out, "") << c.what;
    }
    // The undamaged file works, and the last string may be a letter.
    std::string b = good;
    std::size_t letters = u32at(b, 24);
    // The string count minus one, the last valid index, is accepted as a letter.
    set16(b, letters + 2, u16at(b, 28) - 1);
    std::string dir = fixture_dir("loader_good", {{"tf.tfm", tfm_font().bytes()}, {"t.wst", b}, {"in.dvi", short_doc().b}});
    run_result r = convert(dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "r|");
}

TEST(Loader, TableSelection)
{
    wst_writer w = basic_wst();
    // Two output tables named DEFAULT: the first directory entry wins.
    w.outputs.push_back({"DEFAULT", {{"p", "second"}}});
    w.outputs.push_back({"shout", {{"p", "P"}, {"q", "Q"}}});
    w.conversions.push_back({"swap", {{{"p", "q"}, {"q", "p"}}}});
    std::string dir = basic_dir("loader_select", short_doc().b, w);
    EXPECT_EQ(convert(dir).out, "pq|");
    // shout has no entry for the page end, and -u suppresses the name of an unprintable symbol, so
    // nothing follows PQ.
    EXPECT_EQ(convert(dir, {"-o", "shout", "-u"}).out, "PQ");
    // swap holds the two single-symbol rules p→q and q→p.
    EXPECT_EQ(convert(dir, {"-c", "swap"}).out, "qp|");

    run_result r = convert(dir, {"-o", "nosuch"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "\n*** Output table <nosuch> not defined\n");
    r = convert(dir, {"-c", "p"});   // a string of the pool, but no table
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "\n*** Conversion table <p> not defined\n");
    // With both names unknown, the output table is the one reported.
    r = convert(dir, {"-c", "x", "-o", "y"});
    EXPECT_EQ(r.err, "\n*** Output table <y> not defined\n");

    wst_writer none = basic_wst();
    none.outputs[0].name = "other";
    none.conversions[0].name = "other";
    write_file(dir + "/t.wst", none.bytes());
    r = convert(dir);
    EXPECT_EQ(r.rc, 1);
    // Neither table is named DEFAULT, and again the output table is reported first.
    EXPECT_EQ(r.err, "\n*** Output table <DEFAULT> not defined\n");
}

TEST(Loader, FindingTheFile)
{
    dvi_writer d = short_doc();
    std::string dir = basic_dir("loader_find", d.b);
    std::string data = scratch_dir("loader_find_zelmar");
    std::system(("mkdir -p " + data + "/data").c_str());
    write_file(data + "/data/plain.wst", basic_wst().bytes());
    wst_writer mine = basic_wst();
    mine.outputs[0].entries.push_back({"p", "M"});
    // The earlier entry for p is removed, so the pushed entry mapping p to M is the one that
    // applies.
    mine.outputs[0].entries.erase(mine.outputs[0].entries.begin() + 5 + ('p' - 'a'));
    write_file(dir + "/mine.wst", mine.bytes());

    // The default name in $ZELMARDIR/data.
    run_result r = run_wordsift({"-q", "in"}, dir, {"ZELMARDIR=" + data});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "pq|");
    // -d mine and -d mine.wst open mine.wst.
    EXPECT_EQ(run_wordsift({"-q", "-d", "mine", "in"}, dir).out, "Mq|");
    EXPECT_EQ(run_wordsift({"-q", "-d", "mine.wst", "in"}, dir).out, "Mq|");
    // A value that reads as a path list goes whole, with the extension, to
    // the search of the base format.
    write_file(dir + "/x:mine.wst", mine.bytes());
    // The name contains a colon, yet the file of that exact name, with .wst added, is still found.
    EXPECT_EQ(run_wordsift({"-q", "-d", "x:mine", "in"}, dir).out, "Mq|");
    // A name with an extension other than .wst is refused with exit code 2.
    r = run_wordsift({"-q", "-d", "mine.par", "in"}, dir);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err, "mine.par is not a \"wst\" file name!\n");

    // The length limit falls between 1018 and 1019 characters of ZELMARDIR.
    r = run_wordsift({"-q", "in"}, dir, {"ZELMARDIR=" + std::string(1019, 'z')});
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err, "\n*** Path to wst file is too long\n");
    r = run_wordsift({"-q", "in"}, dir, {"ZELMARDIR=" + std::string(1018, 'z')});
    // Only the absence of the length message is checked, since that directory does not exist.
    EXPECT_EQ(r.err.find("too long"), std::string::npos) << r.err;

    // Without -d the messages name plain.wst.
    write_file(dir + "/plain.wst", std::string("wst\1", 4) + "short");
    r = run_wordsift({"-q", "in"}, dir);
    EXPECT_EQ(r.rc, 2);
    // The message names the default file name as given, without a path.
    EXPECT_EQ(r.err, "\n*** Cannot read from input file `plain.wst'\n");
}
