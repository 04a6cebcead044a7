// End-to-end: real TeX documents, typeset by the installed tex and latex, go
// through wordsift with the shipped tables; the whole text is compared.
//
// Every page ends with the text of NEWPAGE, a newline and a form feed. The
// first line break of a document (from the top of the page to the first
// baseline) is dropped by the DEFAULT conversion table, but not by raw.
#include "run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Typesets source with engine ("tex" or "latex") in a scratch folder of its
// own and returns the path of the DVI file.
std::string typeset(const std::string &name, const std::string &engine, const std::string &source)
{
    std::string dir = scratch_dir("e2e_" + name);
    write_file(dir + "/doc.tex", source);
    run_options opt;
    opt.cwd = dir;
    run_result r = run_command({program_path(engine), "-interaction=nonstopmode", "-halt-on-error", "doc.tex"}, opt);
    EXPECT_EQ(r.rc, 0) << engine << " failed on " << name << ":\n" << r.out;
    return dir + "/doc.dvi";
}

// Typesets source with LaTeX after preprocessor has turned it (as doc.dn)
// into doc.tex; returns the path of the DVI file.
std::string typeset_preprocessed(const std::string &name, const std::string &preprocessor, const std::string &source)
{
    std::string dir = scratch_dir("e2e_" + name);
    write_file(dir + "/doc.dn", source);
    run_options opt;
    opt.cwd = dir;
    run_result pre = run_command({program_path(preprocessor), "doc.dn", "doc.tex"}, opt);
    EXPECT_EQ(pre.rc, 0) << preprocessor << " failed on " << name << ":\n" << pre.out << pre.err;
    run_result r = run_command({program_path("latex"), "-interaction=nonstopmode", "-halt-on-error", "doc.tex"}, opt);
    EXPECT_EQ(r.rc, 0) << "latex failed on " << name << ":\n" << r.out;
    return dir + "/doc.dvi";
}

// A plain TeX document: no indentation, no page numbers.
std::string plain(const std::string &body)
{
    return "\\parindent=0pt \\nopagenumbers\n" + body + "\n\\bye\n";
}

// A LaTeX document in T1 without page numbers; preamble adds packages.
std::string latex_t1(const std::string &preamble, const std::string &body)
{
    return "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n" + preamble +
           "\\pagestyle{empty}\n\\begin{document}\n\\noindent " + body + "\n\\end{document}\n";
}

// Runs wordsift -q with the shipped tables and the given options on dvi.
run_result sift(const std::string &dvi, const std::vector<std::string> &options = {})
{
    std::vector<std::string> argv = {wordsift_path(), "-q"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(dvi);
    run_options opt;
    opt.env = {std::string("ZELMARDIR=") + SIFT_BUILD_DIR};
    return run_command(argv, opt);
}

struct plain_case {
    const char *name;
    const char *body;                   // plain TeX
    std::vector<std::string> options;   // wordsift options
    const char *expected;               // the whole output
};

void PrintTo(const plain_case &c, std::ostream *os) { *os << c.name; }

class PlainTeX : public ::testing::TestWithParam<plain_case> {};

TEST_P(PlainTeX, GivesTheTypesetText)
{
    const plain_case &c = GetParam();
    std::string dvi = typeset(c.name, "tex", plain(c.body));
    run_result r = sift(dvi, c.options);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, PlainTeX,
    ::testing::Values(
        // ff, fi, fl, ffi and ffl are single glyphs in the fonts.
        plain_case{"ligatures", "office fluffy affluent waffle first", {},
                   "office fluffy affluent waffle first\n\f"},
        // raw rewrites nothing: the ligature glyphs and the first line break stay.
        plain_case{"raw", "office fluffy", {"-c", "raw"}, "\no\xef\xac\x83" "ce \xef\xac\x82u\xef\xac\x80y\n\f"},
        // OT1 builds accented letters from an accent glyph and the letter; the
        // cedilla comes before small letters, the l-slash stroke before l.
        plain_case{"accents_ot1",
                   "caf\\'e na\\\"\\i ve fa\\c cade gar\\c con \\l\\'od\\'z \\'Eclair \\\"Ubel \\AE sop "
                   "Stra\\ss e \\^ile \\v{s}ach \\H{o} \\accent23 u",
                   {}, "café naïve façade garçon łódź Éclair Übel Æsop Straße île šach ő ů\n\f"},
        // The typewriter fonts have no accents of their own for \\^ and \\~: TeX
        // uses the ASCII characters, which are composed only with the letters
        // that languages put them on (a e i o u, and a o n); elsewhere they are
        // more likely code and stay.
        plain_case{"accents_tt",
                   "{\\tt S\\~ao Jo\\~ao \\^etre \\'el\\`eve x\\char`\\^y \\char`\\~Node}", {},
                   "São João être élève x^y ~Node\n\f"},
        // TeX's quote and dash ligatures; typewriter text keeps what was typed.
        plain_case{"quotes", "``Hello,'' -- `world' --- yes! {\\tt i--; a-b}", {},
                   "“Hello,” – ‘world’ — yes! i--; a-b\n\f"},
        // Letters only: words separated by one blank, no punctuation or digits.
        plain_case{"letters_only", "Don't stop, ``reader''. Caf\\'e-bar,(\\'elan) times.", {"-l"},
                   "Don’t stop reader Café bar élan times\n\f"},
        // A run of non-letters that start rules (hyphens) is merged into one
        // blank within the first level, not one level per hyphen.
        plain_case{"letters_only_dashes", "Rule: -{}-{}-{}-{}-{}-{}-{}-{}-{}-{}-{}-{} end.", {"-l"},
                   "Rule end\n\f"},
        plain_case{"ascii", "caf\\'e na\\\"\\i ve Stra\\ss e ``quote'' -- \\oe uvre \\AE", {"-o", "ascii"},
                   "cafe naive Strasse \"quote\" - oeuvre AE\n\f"},
        plain_case{"latin1", "caf\\'e na\\\"\\i ve Stra\\ss e ``quote'' -- \\oe uvre", {"-o", "latin1"},
                   "caf\xe9 na\xefve Stra\xdf" "e \"quote\" - oeuvre\n\f"},
        // Plain TeX's \\c puts the cedilla glyph after k (overlaid) but before c
        // (as an accent): in T\\"urk\\c ce the cedilla between k and c is c's.
        // Latvian l with cedilla comes before s.
        plain_case{"cedilla_between_letters", "T\\\"urk\\c ce ce\\c ls Ak\\c sam \\c Cay", {},
                   "Türkçe ceļs Akşam Çay\n\f"},
        // An accent over a letter that has no accented form of its own: the
        // letter and the combining accent (x̂, x̌), in math as in text; where
        // Unicode has the letter, that letter (ȳ, ẋ).
        plain_case{"accent_without_precomposed_letter", "$\\hat x+\\bar y$ \\.x \\=y \\v{x}", {},
                   "x\xcc\x82 + \xc8\xb3 \xe1\xba\x8b \xc8\xb3 x\xcc\x8c\n\f"},
        // The cedilla that \\c overlays on K or t is known by its place: the
        // one between t and n is n's (today "daţnu"), and the letter after
        // Ķ follows it without a space in either spacing.
        plain_case{"cedilla_overlaid", "dat\\c nu GALAM\\=ER\\c KI \\c te vie\\c tile", {},
                   "datņu GALAMĒRĶI ţe vieţile\n\f"},
        plain_case{"cedilla_overlaid_adaptive", "dat\\c nu GALAM\\=ER\\c KI \\c te vie\\c tile",
                   {"--spacing=adaptive"}, "datņu GALAMĒRĶI ţe vieţile\n\f"},
        // \\d and \\b set a period or macron under the letter before it: the
        // letter with the dot or line below (ṃ has the dot under it, not
        // after it: "m.ore"); commas and periods of the text stay.
        plain_case{"marks_below", "\\d a \\d{m}ore and \\b b \\b{n} ri\\d si, text. A sentence, with commas.", {},
                   "ạ ṃore and ḇ ṉ riṣi, text. A sentence, with commas.\n\f"},
        // cmtex, the font of the strings of woven WEB programs: ASCII in
        // the middle, math symbols below 32.
        plain_case{"tex_extended_ascii", "\\font\\tentex=cmtex10 {\\tentex a\\char'032 b\\char'034 c\\char'134 d}", {},
                   "a\xe2\x89\xa0" "b\xe2\x89\xa4" "c\\d\n\f"},
        // Computer Modern variants without a coding scheme, known by the
        // driver of their METAFONT source: roman, typewriter, italic (a
        // sterling sign in the dollar's place), caps and small caps.
        plain_case{"cm_variants",
                   "\\font\\a=cmsl6 \\font\\b=cmsltt9 \\font\\c=cmvtti10 \\font\\d=cmcscsl10 "
                   "{\\a The office} {\\b x--y\\char`\\\\} {\\c fifty \\char36} {\\d Caps}", {},
                   "The office x--y\\ fifty \xc2\xa3 Caps\n\f"},
        // cmcyr: its fonts in KOI-7 (small letters in the place of ASCII's
        // capitals), its virtual fonts in KOI8-R, CP1251, CP866 and ISO
        // 8859-5 (Latin below 128), and the inch-high capitals and digits.
        plain_case{"cmcyr",
                   "\\font\\c=cmcyr10 \\font\\k=kcmr10 \\font\\w=wcmbx10 \\font\\x=xcmti10 "
                   "\\font\\y=ycmtt10 \\font\\i=cminch {\\i A1}\\par "
                   "{\\c MIR mir} {\\k Text \\char\"ED\\char\"C9\\char\"D2} {\\w \\char\"CC\\char\"E8\\char\"F0} "
                   "{\\x \\char\"8C\\char\"A8\\char\"E0} {\\y \\char\"BC\\char\"D8\\char\"E0}", {},
                   "A1\n\xd0\xbc\xd0\xb8\xd1\x80 \xd0\x9c\xd0\x98\xd0\xa0 Text \xd0\x9c\xd0\xb8\xd1\x80 "
                   "\xd0\x9c\xd0\xb8\xd1\x80 \xd0\x9c\xd0\xb8\xd1\x80 \xd0\x9c\xd0\xb8\xd1\x80\n\f"},
        // Helvetica for HP printers: OT1 below 128 (ffi, ß), T1 above (À, Ą).
        plain_case{"hp_helvetica", "\\font\\h=mhvr \\h Stra\\ss e office \\char192 \\char129", {},
                   "Stra\xc3\x9f" "e office \xc3\x80\xc4\x84\n\f"}),
    [](const ::testing::TestParamInfo<plain_case> &info) { return std::string(info.param.name); });

// A narrow column makes TeX hyphenate; DEFAULT joins the pieces, hyphens keeps
// them. A hyphen at a line end stays before a digit, between a small letter
// and a capital, and between a capital and a small letter (compound words);
// between capitals (a word in capitals) it goes. Typewriter hyphens join only
// between small letters, so code like i-- keeps its hyphens.
TEST(Hyphenation, LineEndHyphensAreJoinedOnlyWithinWords)
{
    std::string dvi = typeset("hyphenation", "tex",
                              plain("\\hsize=1.2in \\pretolerance=-1 \\hyphenpenalty=-1000\n"
                                    "characteristically internationalization incomprehensibility\n"
                                    "pages 10-\\hfil\\break 20, Anglo-\\hfil\\break Saxon, GNU-\\hfil\\break like, "
                                    "WAR-\\hfil\\break RANTY,\n"
                                    "{\\tt type-\\hfil\\break writer i--\\hfil\\break x}"));
    run_result joined = sift(dvi);
    EXPECT_EQ(joined.rc, 0) << joined.err;
    EXPECT_EQ(joined.out, "characteristically internationalization incomprehensibility pages\n"
                          "10-\n20, Anglo-\nSaxon, GNU-\nlike, WARRANTY, typewriter i--\nx\n\f");
    run_result kept = sift(dvi, {"-c", "hyphens"});
    EXPECT_EQ(kept.rc, 0) << kept.err;
    EXPECT_EQ(kept.out, "characteristically in-\nternationalization in-\ncomprehensibility pages\n"
                        "10-\n20, Anglo-\nSaxon, GNU-\nlike, WAR-\nRANTY, type-\nwriter i--\nx\n\f");
}

// A word hyphenated across a page break (no page number between) is joined,
// and the page break follows the word.
TEST(Hyphenation, WordAcrossPagesIsJoinedBeforeThePageBreak)
{
    std::string dvi = typeset("across_pages", "tex", plain("first inter-\\vfill\\eject national second"));
    run_result r = sift(dvi);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "first international\n\f\nsecond\n\f");
}

// Every line of -n output starts with its page number, the form-feed line of
// a page end included (it is written before the next page begins).
TEST(PageNumbers, PrefixEveryLine)
{
    std::string dvi = typeset("pages", "tex", plain("first\\vfill\\eject second\\par third"));
    run_result r = sift(dvi, {"-n"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "1:first\n1:\f\n2:second\n2:third\n2:\f");
}

// Math fonts (OML, OMS, OMX) give letters and symbols. The spacing inside a
// formula depends on rounding, so blanks are not compared.
TEST(Formula, MathFontsGiveLettersAndSymbols)
{
    std::string dvi = typeset("formula", "tex",
                              plain("$f(x)=\\alpha x+\\beta\\le\\Omega\\cdot y_i$"));
    run_result r = sift(dvi);
    EXPECT_EQ(r.rc, 0) << r.err;
    std::string squeezed;
    for (char ch : r.out)
        if (ch != ' ')
            squeezed += ch;
    EXPECT_EQ(squeezed, "f(x)=αx+β≤Ω·yi\n\f");
}

struct latex_case {
    const char *name;
    const char *preamble;
    const char *body;
    const char *expected;
};

void PrintTo(const latex_case &c, std::ostream *os) { *os << c.name; }

class LaTeXT1 : public ::testing::TestWithParam<latex_case> {};

TEST_P(LaTeXT1, GivesTheTypesetText)
{
    const latex_case &c = GetParam();
    std::string dvi = typeset(c.name, "latex", latex_t1(c.preamble, c.body));
    run_result r = sift(dvi);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
}

// T1 has the accented letters as glyphs of their own; the EC fonts and Latin
// Modern name their coding schemes differently.
INSTANTIATE_TEST_SUITE_P(
    Shipped, LaTeXT1,
    ::testing::Values(
        latex_case{"ec", "", "café naïve façade Łódź señor Ærøskøbing ``quoted'' -- office \\k{e}",
                   "café naïve façade Łódź señor Ærøskøbing “quoted” – office ę\n\f"},
        latex_case{"lmodern", "\\usepackage{lmodern}\n",
                   "café naïve façade Łódź señor ,,Anführung`` -- office ``x'' \\texttt{a-b}",
                   "café naïve façade Łódź señor „Anführung“ – office “x” a-b\n\f"},
        // T1's \\c sets a small comma under k, l, n, r and capitals (Latvian
        // ķ, Romanian ș) and a small raised left quote over g (ģ): today
        // "K, ekava" and "‘gimene". \\d and \\b as in plain TeX.
        latex_case{"marks", "",
                   "Reģistrs un ģimene, Ķekava Ļaudis Ņ ŗ Ŗ Ģirts, pakotņu ļoti \\d{a} \\b{b} ș ț, ‘quoted’.",
                   "Reģistrs un ģimene, Ķekava Ļaudis Ņ ŗ Ŗ Ģirts, pakotņu ļoti ạ ḇ ș ț, ‘quoted’.\n\f"}),
    [](const ::testing::TestParamInfo<latex_case> &info) { return std::string(info.param.name); });

// Documents in other scripts, with the font encodings their languages use in
// LaTeX. A document whose packages are missing is skipped.
struct script_case {
    const char *name;
    std::vector<std::string> needs;   // files kpsewhich must find
    const char *preamble;
    const char *body;
    const char *expected;
    // A program on PATH that turns the document, written to doc.dn, into
    // doc.tex before LaTeX runs (velthuis' devnag); none when null.
    const char *preprocessor = nullptr;
    // The text is also checked with --spacing=adaptive.
    bool adaptive_too = false;
};

void PrintTo(const script_case &c, std::ostream *os) { *os << c.name; }

bool installed(const std::vector<std::string> &files)
{
    for (const std::string &f : files)
        if (run_command({program_path("kpsewhich"), f}).out.empty())
            return false;
    return true;
}

// A LaTeX document without page numbers.
std::string latex(const std::string &preamble, const std::string &body)
{
    return "\\documentclass{article}\n" + preamble + "\n\\pagestyle{empty}\n\\begin{document}\n\\noindent " + body +
           "\n\\end{document}\n";
}

class Scripts : public ::testing::TestWithParam<script_case> {};

TEST_P(Scripts, GiveTheTypesetText)
{
    const script_case &c = GetParam();
    if (!installed(c.needs) || (c.preprocessor && program_path(c.preprocessor) == c.preprocessor))
        GTEST_SKIP() << "not installed: one of the packages of " << c.name;
    std::string dvi = c.preprocessor ? typeset_preprocessed(c.name, c.preprocessor, latex(c.preamble, c.body))
                                     : typeset(c.name, "latex", latex(c.preamble, c.body));
    run_result r = sift(dvi, {"-v"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, std::string(c.expected) + "\n\f");
    // Every font had an encoding.
    EXPECT_EQ(r.err.find("has no encoding"), std::string::npos) << r.err;
    if (c.adaptive_too) {
        run_result a = sift(dvi, {"--spacing=adaptive"});
        EXPECT_EQ(a.rc, 0) << a.err;
        EXPECT_EQ(a.out, std::string(c.expected) + "\n\f");
    }
}

#define CYRILLIC(lang) "\\usepackage[T2A]{fontenc}\\usepackage[utf8]{inputenc}\\usepackage[" lang "]{babel}"

INSTANTIATE_TEST_SUITE_P(
    Shipped, Scripts,
    ::testing::Values(
        // The LH fonts have no coding scheme; they are known by name.
        script_case{"russian_t2a", {"t2aenc.def", "russianb.ldf"}, CYRILLIC("russian"),
                    "Съешь же ещё этих мягких французских булок, да выпей чаю.",
                    "Съешь же ещё этих мягких французских булок, да выпей чаю."},
        // Words hyphenated at a line end are joined, as in Latin scripts.
        script_case{"russian_hyphenated", {"t2aenc.def", "russianb.ldf"}, CYRILLIC("russian"),
                    "\\parbox{3cm}{Достопримечательности государственного университета "
                    "характеризуются интернационализацией.}",
                    "Достопримечательности\nгосударственного университета\nхарактеризуются\n"
                    "интернационализацией."},
        // T2A gives Ukrainian і the slot of Latin i.
        script_case{"ukrainian_t2a", {"t2aenc.def", "ukraineb.ldf"}, CYRILLIC("ukrainian"),
                    "Історія і їжак, Ґанок є.", "Історія і їжак, Ґанок є."},
        script_case{"bulgarian_t2a", {"t2aenc.def", "bulgarian.ldf"}, CYRILLIC("bulgarian"),
                    "Ах, чудна българска земьо, полюшвай цъфтящи жита.",
                    "Ах, чудна българска земьо, полюшвай цъфтящи жита."},
        script_case{"kazakh_x2", {"x2enc.def"}, "\\usepackage[X2,T1]{fontenc}\\usepackage[utf8]{inputenc}",
                    "\\fontencoding{X2}\\selectfont Сәлем Ғалым Үлкен", "Сәлем Ғалым Үлкен"},
        // Letters of X2 and T2B that pdfx's metadata tables name (Q, W, reversed ze, el with hook).
        script_case{"x2_t2b_t2c_letters", {"x2enc.def", "t2benc.def", "t2cenc.def"},
                    "\\usepackage[X2,T2B,T2C,T1]{fontenc}",
                    "\\fontencoding{X2}\\selectfont \\CYRQ\\cyrq\\ \\CYRW\\cyrw\\ \\CYRNLHK\\cyrnlhk\\ "
                    "\\fontencoding{T2B}\\selectfont \\CYREPS\\cyreps\\ \\CYRLHK\\cyrlhk\\ "
                    "\\fontencoding{T2C}\\selectfont \\CYRNLHK\\cyrnlhk.",
                    "Ԛԛ Ԝԝ Ԩԩ Ԑԑ Ԓԓ Ԩԩ."},
        // OT2 spells Cyrillic with Latin letters, which the font's ligatures join.
        script_case{"russian_ot2", {"ot2enc.def"}, "\\usepackage[OT2,T1]{fontenc}",
                    "\\fontencoding{OT2}\\selectfont Moskva, Rossiya", "Москва, Россия"},
        // montex's Mongolian Cyrillic sets its letters on the Latin letters' codes
        // (v on w, sha above 127) of fonts whose coding scheme is Computer
        // Modern's: by name, in the roman, italic and typewriter fonts.
        script_case{"mongolian_lmc", {"lmcenc.def", "kmr10.tfm"}, "\\usepackage[LMC,T1]{fontenc}",
                    "\\fontencoding{LMC}\\selectfont Mongol ulsyn \\\"ogl\\\"o\\\"o \\sh ar 1990 on, ``Xa\\\"an''. "
                    "{\\itshape Mongol x\\\"al} {\\ttfamily Mongol} {\\bfseries \\CYRYA wa}",
                    "Монгол улсын өглөө шар 1990 он, “Хаэн”. Монгол хэл Монгол Ява"},
        // montex's Classical Mongolian (LMO) and Manchu (LMA) through mls.sty's
        // \bicig and \bithe: the fonts' ligature programs turn the
        // transliteration into positional forms (initial m, medial ng, final
        // l, final e), each read as its letter. A word that starts with a
        // vowel starts with the crown, which goes at the start of the text
        // (ana), after a space (ulus) and at the start of a line (abka); erdem
        // keeps it as its e. Mongolian digits and comma.
        script_case{"mongolian_manchu_montex", {"mls.sty", "bcghsm.tfm", "bthhsm.tfm"},
                    "\\usepackage[T1]{fontenc}\\usepackage{mls}",
                    "\\bicig{ana mungGul ulus erdem 1990,}\\par\\noindent\\bithe{abka ice}",
                    "ᠠᠨᠠ ᠮᠤᠩᠭᠤᠯ ᠤᠯᠤᠰ ᠡᠷᠳᠡᠮ ᠑᠙᠙᠐᠂\nᠠᠪᡴᠠ ᠢᠴᡝ"},
        // The cbfonts: coding scheme UNSPECIFIED, known by name.
        script_case{"greek_lgr", {"lgrenc.def", "greek.ldf"},
                    "\\usepackage[LGR,T1]{fontenc}\\usepackage[utf8]{inputenc}\\usepackage[greek]{babel}",
                    "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία.", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία."},
        // Kerkis and GFS Baskerville: LGR virtual fonts over raw fonts with
        // vectors of their own; Kerkis begins a word with a curled beta.
        script_case{"greek_kerkis", {"lgrenc.def", "greek.ldf", "kerkis.sty"},
                    "\\usepackage[LGR,T1]{fontenc}\\usepackage[utf8]{inputenc}\\usepackage[greek]{babel}"
                    "\\usepackage{kerkis}",
                    "\\fontfamily{mak}\\selectfont βαφής ψημένη γη, Έξοδος Ἀθῆναι φίλος.",
                    "βαφής ψημένη γη, Έξοδος Ἀθῆναι φίλος."},
        script_case{"greek_gfsbaskerville", {"lgrenc.def", "greek.ldf", "gfsbaskerville.sty"},
                    "\\usepackage[LGR,T1]{fontenc}\\usepackage[utf8]{inputenc}\\usepackage[greek]{babel}"
                    "\\usepackage{gfsbaskerville}",
                    "\\fontfamily{gfsbaskerville}\\selectfont βαφής ψημένη γη, Έξοδος Ἀθῆναι φίλος.",
                    "βαφής ψημένη γη, Έξοδος Ἀθῆναι φίλος."},
        // Ibycus (ibycus-babel): Greek typed in the TLG's transliteration;
        // the iota subscript that the font sets after a vowel goes with it
        // (ῷ). The acute that follows a breathing prints as a slash in the
        // typeset page, and so in the text.
        script_case{"greek_ibycus", {"ibycus.ldf", "lgifib.fd"}, "\\usepackage[ibycus,english]{babel}",
                    "\\selectlanguage{ibycus}a)/nqrwpos kai\\ qeo/s, lo/gos. Yuxh/ tw=| w)|dh=|.",
                    "\xe1\xbc\x80/\xce\xbd\xce\xb8\xcf\x81\xcf\x89\xcf\x80\xce\xbf\xcf\x82 "
                    "\xce\xba\xce\xb1\xce\xb9 \xce\xb8\xce\xb5\xce\xbf/\xcf\x82, "
                    "\xce\xbb\xce\xbf/\xce\xb3\xce\xbf\xcf\x82. \xce\xa8\xcf\x85\xcf\x87\xce\xb7/ "
                    "\xcf\x84\xe1\xbf\xb7 \xe1\xbe\xa0\xce\xb4\xe1\xbf\x87.",
                    nullptr, true},
        // Coptic (cbcoptic), typed in the font's own transliteration, whose
        // ligatures make the letters that have no key (p1: ⲫ, hj: ϧ, tj: ϯ,
        // dj: ϫ, ps: ⲯ). The grave over m is a glyph of its own; over e it is
        // an accent set before the letter, which comes out after it as a
        // combining grave; ⲓ with diaeresis; coptic.sty's \Crux (⳨).
        script_case{"coptic", {"coptic.sty", "copto.tfm"}, "\\usepackage{coptic}",
                    "Coptic: \\textcoptic{Pixrictoc pe p1noutj yai hjen h1iten qoic dje psuxh \\'{m}mau "
                    "\\'{e}bol \\\"{i}} \\Crux.",
                    "Coptic: Ⲡⲓⲭⲣⲓⲥⲧⲟⲥ ⲡⲉ ⲫⲛⲟⲩϯ ϣⲁⲓ ϧⲉⲛ ϩⲓⲧⲉⲛ ϭⲟⲓⲥ ϫⲉ ⲯⲩⲭⲏ ⲙ̀ⲙⲁⲩ ⲉ̀ⲃⲟⲗ ⲓ̈ ⳨.",
                    nullptr, true},
        // yannisgr: an accent typed before a small letter is a ligature with
        // it; before a capital it stays a glyph of its own (Ἕ); the iota
        // subscript set after ῶ goes with it; ; is the ano teleia (U+0387) and ?
        // the question mark. The monotonic fonts (mrgr*) draw every accent as the
        // tonos and no breathings; rgrsc has small capitals in the small
        // letters' slots.
        script_case{"greek_yannisgr", {"rgrrg10.tfm", "mrgrrg10.tfm", "rgrsc10.tfm"},
                    "\\font\\gr=rgrrg10 \\font\\mgr=mrgrrg10 \\font\\grsc=rgrsc10",
                    "{\\gr <'Ellhnec ka'i >'anjrwpoc; l'ogoc ((je'oc)) <od\\string~w| t'i?} "
                    "{\\mgr >'anjrwpoc <'Ellhnec ka'i} {\\grsc Logoc}",
                    "Ἕλληνες καί ἄνθρωπος\xce\x87 λόγος «θεός» ὁδῷ τί; άνθρωπος Έλληνες καί Λογος",
                    nullptr, true},
        // The cbfonts' metrical signs (teubner's gmtr fonts): longum, breve,
        // anceps, two joined breves, a breve under a bar, the crux.
        script_case{"greek_teubner_metrics", {"teubner.sty", "gmtr1000.tfm", "lgrenc.def", "greek.ldf"},
                    "\\usepackage[LGR,T1]{fontenc}\\usepackage[greek,english]{babel}\\usepackage{teubner}",
                    "Metre: \\longa\\ \\brevis\\ \\brevis\\ \\longa\\ \\X\\ \\bbrevis\\ \\barbrevis\\ \\crux.",
                    "Metre: – ⏑ ⏑ – × ⏖ ⏒ †."},
        // vntex's fonts spell the T5 coding scheme their own way.
        script_case{"vietnamese_t5", {"t5enc.def", "vietnamese.ldf"},
                    "\\usepackage[T5]{fontenc}\\usepackage[utf8]{inputenc}\\usepackage[vietnamese]{babel}",
                    "Tiếng Việt có dấu: Đặng Thị Hường.", "Tiếng Việt có dấu: Đặng Thị Hường."},
        script_case{"armenian_ot6", {"ot6enc.def"}, "\\usepackage[OT6,T1]{fontenc}",
                    "\\fontencoding{OT6}\\selectfont Hayastan", "Հայաստան"},
        // Symbol fonts: lasy, wasy, stmaryrd, the METAFONT logo.
        script_case{"symbol_fonts", {"latexsym.sty", "wasysym.sty", "stmaryrd.sty", "mflogo.sty"},
                    "\\usepackage{latexsym}\\usepackage{wasysym}\\usepackage{stmaryrd}\\usepackage{mflogo}",
                    "Signs $\\mho \\Box \\leadsto$ \\male\\ \\female\\ \\smiley\\ $\\llbracket x \\rrbracket$ \\MF",
                    "Signs ℧☐ ⤳ ♂ ♀ ☺ ⟦ x ⟧ METAFONT"},
        // Zapf Dingbats (pifont) and marvosym: their glyph names say nothing,
        // the texts come from other tables. (A word space right after a
        // marvosym glyph is not found: the font has no space dimensions.)
        script_case{"dingbats", {"pifont.sty", "pzdr.tfm"}, "\\usepackage{pifont}",
                    "Done \\ding{51} and \\ding{55}, call \\ding{37} or write \\ding{41}.",
                    "Done ✓ and ✗, call ☎ or write ✉."},
        // The Symbol font (pifont's psy) and eurosym's euro sign.
        script_case{"symbol_and_euro", {"pifont.sty", "psyr.tfm", "eurosym.sty", "feymr10.tfm"},
                    "\\usepackage{pifont}\\usepackage{eurosym}",
                    "If \\Pisymbol{psy}{97} \\Pisymbol{psy}{206} \\Pisymbol{psy}{198} then "
                    "\\Pisymbol{psy}{222} 5 \\officialeuro.",
                    "If α ∈ ∅ then ⇒ 5 €."},
        script_case{"marvosym", {"marvosym.sty", "umvs.tfm"}, "\\usepackage{marvosym}",
                    "Price 5\\,\\EUR, sun (\\Sun), mail (\\Letter), Aries (\\Aries), phone: \\Telefon, "
                    "smile (\\Smiley).",
                    "Price 5€, sun (☼), mail (✉), Aries (♈), phone: ☎, smile (☺)."},
        // cmman, the manuals' Computer Modern variants: letters of the TeXbook's
        // title (its lower-case o, which tex4ht reads as O), a variant g
        // (which tex4ht has no text for), a parenthesis with a curl, a beta.
        // (The font has no space dimensions: each glyph is a word here.)
        script_case{"cmman", {"cmman.tfm"}, "\\font\\man=cmman",
                    "Letters {\\man T} {\\man X} {\\man o} {\\man x} {\\man\\char`1} {\\man\\char12} end",
                    "Letters T X o g ( β end"},
        // Washington Romanized Indic: OT1 below (LaTeX's accents build ā),
        // the map's letters with dots, lines and macrons above; the italic
        // fonts have OT1's italic layout below (LaTeX's pound sign is the
        // italic dollar).
        script_case{"romanized_indic", {"wnri.sty", "wnrir10.tfm"}, "\\usepackage{wnri}",
                    "Sa\\symbol{252}sk\\symbol{231}ta \\symbol{247}\\symbol{224}stra "
                    "\\symbol{131}a\\symbol{196}\\symbol{180}, \\=a\\'s\\=\\i, \\textit{K\\symbol{227}rti} \\pounds5.",
                    "Saṃskṛta śāstra ḵaḏṯ, āśī, Kīrti £5."},
        // euro-ce: every glyph of the euro fonts is a euro sign (upright,
        // condensed, tall ...); the CE mark is set as its C and its E.
        script_case{"euro_ce", {"eurorm.tfm", "eurosp.tfm", "cerm.tfm"},
                    "\\font\\eu=eurorm \\font\\eusp=eurosp \\font\\ce=cerm",
                    "Price 5\\,{\\eu E}, 7\\,{\\eu g}, 9\\,{\\eusp f}, marked {\\ce CE}.", "Price 5€, 7€, 9€, marked CE."},
        // Syriac in Serto: serto.sty turns TeX--XeT on; the letters, typed in
        // the font's joining forms (initial, medial, final), come out of the
        // DVI file the last first and are turned round.
        script_case{"syriac_serto", {"serto.sty", "serto10.tfm"}, "\\usepackage{serto}",
                    "Peace: {\\serto\\beginR\\char154\\char115\\char119\\char66\\ "
                    "\\char120\\char115\\char111\\char66\\endR}.",
                    "Peace: ܫܠܡܐ ܡܠܟܐ."},
        // East Syriac (assyr.sty, TeX--XeT on): joining forms, the dotted
        // khap, the taw-alaph ligature (in the bold font) and resh with the
        // plural dots read as their letters in logical order.
        script_case{"syriac_assyrian", {"assyr.sty", "assy.tfm", "assyrb10.tfm"}, "\\usepackage{assyr}",
                    "Peace: {\\assyr\\beginR vLMA MLXA {\\assyrb A\\char64} SPrA\\endR}.",
                    "Peace: ܫܠܡܐ ܡܠܟ݂ܐ ܐܬܐ ܣܦܪ̈ܐ."},
        // trsym's correspondence symbols: the open circle on the original's
        // side.
        script_case{"transformation_symbols", {"trsym.sty", "trsy10.tfm"}, "\\usepackage{trsym}",
                    "Laplace: $f \\TransformHoriz F$ and $F \\InversTransformHoriz f$ end",
                    "Laplace: f ⊶ F and F ⊷ f end"},
        // The invisible lasy of slides reads as lasy.
        script_case{"invisible_lasy", {"ilasy8.tfm"}, "\\font\\il=ilasy8",
                    "Box {\\il\\char50} and mho {\\il\\char48} end", "Box ☐ and mho ℧ end"},
        // The genealogy symbols read as TS1's, and Concrete's oldstyle digits
        // (a font without a word space: the digit stands alone).
        script_case{"genealogy_and_numerals", {"gen10.tfm", "ccmic9.tfm"}, "\\font\\gen=gen10 \\font\\old=ccmic9",
                    "Born {\\gen b} 1900, married {\\gen m} 1925, died {\\gen d} 1980, oldstyle {\\old 7} end",
                    "Born * 1900, married ⚭ 1925, died † 1980, oldstyle 7 end"},
        // Canadian syllabics (casyl), typed in casyltex's transliteration: a
        // syllable is one glyph turned the vowel's way, a final a small raised
        // one; the length mark set after a syllable and the w dot set after
        // it make the long and the (West Cree) w syllables; Cree's h.
        script_case{"canadian_syllabics", {"casyltex.sty", "casyll10.tfm"}, "\\usepackage{casyltex}",
                    "Inuktitut \\sylla{inuktitut}, Cree \\sylla{nipiy} \\sylla{pa'} \\sylla{pwa} \\sylla{nipah}.",
                    "Inuktitut ᐃᓄᒃᑎᑐᑦ, Cree ᓂᐱᔾ ᐹ ᑅ ᓂᐸᐦ."},
        // African Latin T4 (the fc fonts): hooked, open and reversed letters,
        // letters with a dot or line below, an open e with tilde; the fonts
        // join f and j in a ligature.
        script_case{"african_t4", {"t4enc.def", "fcr10.tfm"}, "\\usepackage[T4,T1]{fontenc}",
                    "\\fontencoding{T4}\\selectfont \\m{B}\\m{d}\\m{e} \\M{E}\\m{o}\\m{n}, "
                    "\\d{e}\\d{o}\\d{s} \\T{e}\\b{n}, ``fine'' office fjord -- \\m{y}.",
                    "Ɓɗɛ Ǝɔŋ, ẹọṣ ɛ̃ṉ, “fine” office fjord – ƴ."},
        // cjhebrew: TeX--XeT sets Hebrew from right to left, so the DVI file
        // holds the letters in visual order, the last letter first; they are
        // turned round, the words of a phrase too (today "רפס", "לודגה ךלמה").
        // The final forms are glyphs of their own.
        script_case{"hebrew_cjhebrew", {"cjhebrew.sty", "cjhbltx.tfm"}, "\\usepackage{cjhebrew}",
                    "Book: \\<spr>, king: \\<mlk>, peace: \\</slwm>. Phrase: \\<hmlk hgdwl>.",
                    "Book: ספר, king: מלך, peace: שלום. Phrase: המלך הגדול."},
        // Points stay after their letter when the word is turned round (bet
        // with dagesh and sheva, resh with tsere); a letter with dagesh that
        // the font has as one glyph is written as the letter and its point.
        script_case{"hebrew_pointed", {"cjhebrew.sty", "cjhbltx.tfm"}, "\\usepackage{cjhebrew}",
                    "Pointed: \\<b*:r\"e'/sIyt>.", "Pointed: בְּרֵאשית."},
        // ethiop's syllables stand in slots of two fonts of their own, known
        // by name (their coding scheme is that of cmcsc): ሰላም ዓለም። from
        // etha, አ from ethb. (Its transliteration, as babel's ethiop types
        // it, is the package's business: "selam" gives ስለም.)
        script_case{"ethiopic", {"etha10.tfm", "ethb10.tfm"}, "\\font\\etha=etha10 \\font\\ethb=ethb10",
                    "{\\etha\\char152\\char137\\char109\\ \\char65\\char134\\char109\\char126\\ }{\\ethb\\char128}",
                    "ሰላም ዓለም። አ"},
        // Devanagari in the velthuis fonts, typed in the Velthuis transliteration
        // and set by devnag: conjuncts (sk, pr, "sn), half forms (s of stri, n
        // of hindii), the short i set before its cluster (hi, tri, rti), the
        // repha set after its cluster and vowel sign (kiirti, dharma, aardraa,
        // whose d takes ra under it), a and the sign aa (aa), u set before the
        // stroke of ra under dh (dhruva), the danda. The virama, the sign r and
        // the ra under d are set back under their consonant with no width, the
        // sign e over v in large type by more than a space's move back: no
        // space after them.
        script_case{"devanagari", {"devanagari.sty", "dvng10.tfm"}, "\\usepackage{devanagari}",
                    "{\\dn sa.msk.rtam hindii kiirti dharma stri aardraa dhruva pra\"sna| {\\Huge veda}}",
                    "संस्कृतम् हिन्दी कीर्ति धर्म स्त्रि आर्द्रा ध्रुव प्रश्न। वेद", "devnag", true},
        // devnag's @hyphen lets TeX hyphenate Devanagari with the fonts' own
        // hyphen (a typed hyphen is set in the roman font): at a line end it
        // goes with the line break, also where the next line starts with the
        // consonant that the repha after it stands over (siddhi-rbhavati).
        // The space between the words is a line break.
        script_case{"devanagari_hyphenated", {"devanagari.sty", "dvng10.tfm"}, "\\usepackage{devanagari}",
                    "\n@hyphen\n\\parbox{3em}{\\dn granthaarambhe k.rtanamaskaare.naabhii.s.tasiddhirbhavati}",
                    "ग्रन्थारम्भे\nकृतनमस्कारेणाभीष्टसिद्धिर्भवति", "devnag", true},
        // Tibetan (ctib): stacks with a head letter and subjoined letters
        // (bkra, rgyal), vowel signs after their stack (shis, bde, po'i
        // with the a-chung, gsung with the sign u), the tsheg the font puts at
        // each syllable's end, the shad (. before and after a sentence). The
        // font's kerns after a vowel sign and its tiny space after the tsheg
        // make no word space; the wide space between sentences does.
        script_case{"tibetan_ctib", {"ctib.sty", "ctib.tfm"}, "\\usepackage{ctib}",
                    "{\\tib bkra shis bde legs. .bod skad. rgyal po'i gsung mchog}",
                    "བཀྲ་ཤིས་བདེ་ལེགས། །བོད་སྐད། རྒྱལ་པོའི་གསུང་མཆོག་"},
        // Bengali (bangtex): the signs i, e and ai set before their cluster
        // (\*k*i, \*d*eS, \*b*{oi}), also before a repha (\*r/k*i), and o
        // set as e before the cluster and a-kar after it (\*k*ea); a
        // conjunct with ra under it (pRothom), a repha (dur/gho), a ya-fala
        // (sotYo), the anusvara (baNNGla). The inherent vowel o sets nothing.
        script_case{"bengali_bangtex", {"bangfont.tex", "bang10.tfm"}, "\\input bangfont",
                    "{\\bngx \\*k*i \\*k*ea \\*d*eS baNNGla pRothom dur/gho \\*b*{oi} sotYo \\*r/k*i}",
                    "কি কো দেশ বাংলা প্রথম দুর্ঘ বৈ সত্য র্কি"},
        // txfonts name the layouts of their math fonts in schemes of their own.
        // The glyphs of their extra symbol font whose AFM names no table reads
        // are known by the commands txfonts.sty declares for them; a negated
        // relation keeps its negation (≾̸, not ≾).
        script_case{"txfonts", {"txfonts.sty"}, "\\usepackage[T1]{fontenc}\\usepackage{txfonts}",
                    "Text with office and $\\alpha \\le \\beta \\multimap \\gamma$. "
                    "$a \\coloneq b \\nprecsim c \\boxslash d$",
                    "Text with office and α ≤ β ⊸ γ . a ≔ b ≾̸ c ⧄ d"}),
    [](const ::testing::TestParamInfo<script_case> &info) { return std::string(info.param.name); });

// A woven WEB program: commentary in cmr, code in cmr, cmti and cmbx,
// strings in cmtex between typewriter acutes that serve as quotes (they do
// not compose with the string's first letter). The headlines are emptied in
// limbo and the index is cut, leaving one section.
TEST(WovenWeb, GivesCommentaryCodeAndStrings)
{
    if (program_path("weave") == "weave")
        GTEST_SKIP() << "weave is not installed";
    std::string dir = scratch_dir("e2e_woven");
    write_file(dir + "/prog.web", "\\def\\lheader{\\hfil}\\def\\rheader{\\hfil}\n"
                                  "@* Greeting. A program that greets.\n"
                                  "@p program hello(output);\n"
                                  "begin write_ln('Hello, world'); write_ln('and goodbye'); end.\n");
    run_options opt;
    opt.cwd = dir;
    ASSERT_EQ(run_command({program_path("weave"), "prog.web"}, opt).rc, 0);
    std::string woven = read_file(dir + "/prog.tex");
    write_file(dir + "/prog.tex", woven.substr(0, woven.find("\\inx")) + "\\bye\n");
    run_result tex = run_command({program_path("tex"), "-interaction=nonstopmode", "-halt-on-error", "prog.tex"}, opt);
    ASSERT_EQ(tex.rc, 0) << tex.out;
    run_result r = sift(dir + "/prog.dvi");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "1. Greeting. A program that greets.\nprogram hello(output);\n"
                     "begin write ln('Hello,\xe2\x90\xa3world'); write ln('and\xe2\x90\xa3goodbye');\nend.\n\f");
}

// A font that no table covers prints nothing, but not silently: -v names it
// once on standard error, and the batch mode's JSON record lists it. (The
// font of the TeXbook's pictures, dangerous bends and the like, has no text.)
TEST(FontWithoutEncoding, IsReportedOncePerDocument)
{
    if (!installed({"manfnt.tfm"}))
        GTEST_SKIP() << "not installed: manfnt.tfm";
    std::string dvi = typeset("unencoded", "tex",
                              plain("\\font\\d=manfnt at 10pt A{\\d ab} B{\\d c} C"));
    run_result quiet = sift(dvi);
    EXPECT_EQ(quiet.rc, 0);
    EXPECT_EQ(quiet.out, "A B C\n\f");
    EXPECT_EQ(quiet.err, "");

    run_result verbose = sift(dvi, {"-v"});
    EXPECT_EQ(verbose.rc, 0);
    EXPECT_EQ(verbose.out, "A B C\n\f");
    EXPECT_EQ(verbose.err, "[1]\nFont `manfnt' has no encoding: its characters print nothing\n");

    run_result json = sift(dvi, {"--batch", "--json"});
    EXPECT_EQ(json.rc, 0) << json.err;
    EXPECT_NE(json.out.find("\"fonts_without_encoding\":[\"manfnt\"]"), std::string::npos) << json.out;

    std::string known = typeset("encoded", "tex", plain("A B C"));
    run_result none = sift(known, {"--batch", "--json"});
    EXPECT_NE(none.out.find("\"fonts_without_encoding\":[]"), std::string::npos) << none.out;
}

// An installation puts plain.wst into the web2c folder of the local TeX tree
// and rebuilds that tree's ls-R, so the converter finds its table through
// kpathsea with no ZELMARDIR. The test installs into a scratch prefix and
// points kpathsea's local tree there; without that the table is not found.
TEST(Install, ConverterFindsItsTableInTheLocalTeXTree)
{
    std::string prefix = scratch_dir("e2e_install");
    run_result inst = run_command({CMAKE_COMMAND, "--install", SIFT_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(inst.rc, 0) << inst.out << inst.err;
    std::string dvi = typeset("install_doc", "tex", plain("office"));

    run_options opt;
    opt.cwd = prefix;
    opt.env = {"ZELMARDIR", "TEXMFLOCAL=" + prefix + "/share/texmf"};
    run_result r = run_command({prefix + "/bin/wordsift", "-q", dvi}, opt);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "office\n\f");

    opt.env = {"ZELMARDIR", "TEXMFLOCAL=" + prefix + "/nowhere"};
    run_result missing = run_command({prefix + "/bin/wordsift", "-q", dvi}, opt);
    EXPECT_NE(missing.rc, 0);
}

// The adaptive spacing (--spacing=adaptive), on the documents where fixed
// thresholds fail; each comment says what the classic mode gives.
struct adaptive_case {
    const char *name;
    const char *engine;   // "tex" (plain) or "latex"
    const char *source;   // the whole document
    const char *expected;
};

void PrintTo(const adaptive_case &c, std::ostream *os) { *os << c.name; }

class AdaptiveSpacing : public ::testing::TestWithParam<adaptive_case> {};

// Whether kpathsea finds a TeX input file (a class or package), so that a
// document that needs one is skipped where it is missing.
bool have_tex_file(const std::string &name)
{
    run_result r = run_command({program_path("kpsewhich"), name});
    return r.rc == 0 && !r.out.empty();
}

TEST_P(AdaptiveSpacing, GivesTheTypesetText)
{
    const adaptive_case &c = GetParam();
    if (program_path(c.engine) == c.engine)
        GTEST_SKIP() << c.engine << " is not installed";
    if (std::string(c.engine) == "latex" && !have_tex_file("article.cls"))
        GTEST_SKIP() << "LaTeX's article class is not installed";
    std::string dvi = typeset("adaptive_" + std::string(c.name), c.engine, c.source);
    run_result r = sift(dvi, {"--spacing=adaptive"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, AdaptiveSpacing,
    ::testing::Values(
        // \raggedright's \spaceskip is a third of an em of the roman font,
        // narrower than the typewriter font's space: "--->Rosensindrot,".
        adaptive_case{"raggedright_tt", "tex",
                      "\\nopagenumbers {\\raggedright\\tt ---> Rosen sind rot, Veilchen blau.\\par}\\bye",
                      "---> Rosen sind rot, Veilchen blau.\n\f"},
        // A typewriter font whose spaces were made to shrink: "onetwothreefour".
        adaptive_case{"stretchable_tt", "tex",
                      "\\nopagenumbers \\overfullrule=0pt\n"
                      "{\\tt\\fontdimen4\\font=.33em \\hbox spread -5pt{one two three four}}\\bye",
                      "one two three four\n\f"},
        // Verbatim-like lines with 4 pt spaces between 6.2 pt glyphs.
        adaptive_case{"narrow_tt_spaces", "tex",
                      "\\nopagenumbers \\font\\bigtt=cmtt12\n"
                      "{\\bigtt\\spaceskip=4pt int main(void) return 0;\\par}\\bye",
                      "int main(void) return 0;\n\f"},
        // Spaces after capitals (space factor 999) fully shrunk fall just
        // below the font's space less its shrink: "ALLCAPITALLETTERSHERE.".
        adaptive_case{"capitals_shrunk", "tex",
                      "\\nopagenumbers \\overfullrule=0pt \\hbox spread -10pt{ALL CAPITAL LETTERS HERE.}\\bye",
                      "ALL CAPITAL LETTERS HERE.\n\f"},
        // The letters of a formula stay together; a thin space after an
        // operator name is a space: "a b c , m c 2, f ( x ) and det K ,
        // liminf x , a mod 256.".
        adaptive_case{"formula_letters", "tex",
                      "\\nopagenumbers $abc$, $mc^2$, $f(x)$ and $\\det K$, $\\liminf x$, $a \\bmod 256$.\\bye",
                      "abc, mc2, f(x) and det K, lim inf x, a mod 256.\n\f"},
        // TeX merges the space before an accented letter with the accent's
        // kern: "andångström, elíndice".
        adaptive_case{"space_before_accent", "tex",
                      "\\nopagenumbers and \\aa ngstr\\\"om, el \\'{\\i}ndice\\bye",
                      "and ångström, el índice\n\f"},
        // Lines that start with a raised radical, sum or integral are lines
        // of their own, and the limits stay in them: "Text before. √ x root.
        // / n∑ / i =1 / x i sum. / ∫ 1 / 0 / f integral.".
        adaptive_case{"raised_line_starts", "tex",
                      "\\nopagenumbers \\parindent=0pt Text before.\\par $\\sqrt{x}$ root.\\par\n"
                      "$\\displaystyle\\sum_{i=1}^n x_i$ sum.\\par $\\displaystyle\\int_0^1 f$ integral.\\bye",
                      "Text before.\n√x root.\nn∑i=1 xi sum.\n∫1 0 f integral.\n\f"},
        // Footnote marks, in the text and before the note, in a minipage
        // too: "The note1 here. Sanaa / aTämä. / 1The program.".
        adaptive_case{"footnote_marks", "latex",
                      "\\documentclass{article}\\pagestyle{empty}\\usepackage[T1]{fontenc}\n"
                      "\\begin{document}\\noindent The note\\footnote{The program.} here.\n"
                      "\\begin{minipage}{3in}Sana\\footnote{T\\\"am\\\"a.}\\end{minipage}\\end{document}",
                      "The note 1 here. Sana a a Tämä.\n1 The program.\n\f"},
        // The raised quote of ģ at the start of a line stands on that line and
        // marks the g under it (a raised mark smaller than the text after it
        // was taken for a limit over it: "Re ‘gistrs. ‘gimene" on one line).
        adaptive_case{"comma_above_at_line_start", "latex",
                      "\\documentclass{article}\\pagestyle{empty}\\usepackage[T1]{fontenc}\n"
                      "\\begin{document}\\noindent Reģistrs.\\\\\nģimene at a line start.\\end{document}",
                      "Reģistrs.\nģimene at a line start.\n\f"},
        // Running heads and page-number footers stay out of the text, so that
        // a word hyphenated across pages is joined (the first page's head
        // has no page before to repeat): "three inter- / 1 / Running head /
        // national four".
        adaptive_case{"running_heads", "tex",
                      "\\parindent=0pt \\hsize=3in \\headline={\\tenrm Running head\\hfil}\n"
                      "\\footline={\\hss\\tenrm\\folio\\hss}\n"
                      "one\\par two\\par three inter-\\vfill\\eject national four\\par five\\par six\\vfill\\eject\n"
                      "seven\\par eight\\par nine\\bye",
                      "Running head\none\ntwo\nthree international\n\f\nfour\nfive\nsix\n\f\n"
                      "seven\neight\nnine\n\f"},
        // A hyphen at a line end stays before a capital that a small letter
        // or no letter follows, and in a compound the text writes with its
        // hyphen elsewhere; a word in capitals and words TeX hyphenated are
        // joined: "CTRLW", "MSWindows", "generalpurpose".
        adaptive_case{"line_end_hyphens", "tex",
                      "\\nopagenumbers \\parindent=0pt \\hsize=1.1in \\pretolerance=-1 \\hyphenpenalty=-1000\n"
                      "Press the keys CTRL-W to go, on MS-Windows only. A general-purpose tool is good.\n"
                      "This is general-purpose code, characteristically internationalization\n"
                      "incomprehensibility WARRANTY WARRANTY.\\bye",
                      "Press the keys CTRL-W to go, on MS-Windows only. A\ngeneral-purpose tool\nis good. "
                      "This is general-purpose code, characteristically internationalization "
                      "incomprehensibility WARRANTY WARRANTY.\n\f"},
        // Between a small letter and a capital a line-end hyphen is TeX's
        // where the page shows the word whole and no compound written with
        // the hyphen: "App- / Stream" (the tables keep such a hyphen);
        // "non-English" and "Front-Cover" stay.
        adaptive_case{"hyphen_before_capital", "tex",
                      "\\nopagenumbers \\parindent=0pt \\hsize=4in Software AppStream data, non-English text. "
                      "Then App-\\hfil\\break Stream again, non-\\hfil\\break English words, Front-\\hfil\\break "
                      "Cover Texts.\\bye",
                      "Software AppStream data, non-English text. Then AppStream again, non-English words, Front-\n"
                      "Cover Texts.\n\f"}),
    [](const ::testing::TestParamInfo<adaptive_case> &info) { return std::string(info.param.name); });

// --batch converts with the adaptive spacing unless --spacing=classic says
// otherwise; a spacing of another name is refused.
TEST(AdaptiveSpacing, IsTheDefaultOfBatchMode)
{
    std::string dvi = typeset("adaptive_batch", "tex", plain("$abc$ and $f(x)$"));
    run_result adaptive = sift(dvi, {"--batch", "--json"});
    EXPECT_EQ(adaptive.rc, 0) << adaptive.err;
    EXPECT_NE(adaptive.out.find("\"text\":\"abc and f(x)\\n\\f\""), std::string::npos) << adaptive.out;
    run_result classic = sift(dvi, {"--batch", "--json", "--spacing=classic"});
    EXPECT_NE(classic.out.find("\"text\":\"a b c and f ( x )\\n\\f\""), std::string::npos) << classic.out;
    EXPECT_EQ(sift(dvi).out, "a b c and f ( x )\n\f");

    run_result wrong = sift(dvi, {"--spacing=tight"});
    EXPECT_EQ(wrong.rc, 1);
    EXPECT_EQ(wrong.err, "\n*** Invalid spacing `tight' (adaptive or classic)\n");
}

// A DVI file cut short in the middle of a page: the adaptive spacing, which
// holds the page, still gives the text before the cut (it lost the page),
// as the classic spacing does; right-to-left text held when the file ends
// comes out too.
TEST(AdaptiveSpacing, TextBeforeADamagedPlaceIsKept)
{
    struct cut_case {
        const char *name, *engine, *source;
    } cases[] = {
        {"cut_plain", "tex", "\\nopagenumbers One two three four five six seven.\\par Eight nine ten.\\bye"},
        {"cut_hebrew", "latex",
         "\\documentclass{article}\\usepackage{cjhebrew}\\pagestyle{empty}\\begin{document}"
         "Peace: \\</slwm> \\<hmlk hgdwl>\\end{document}"},
    };
    for (const cut_case &c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.engine) == "latex" && !have_tex_file("cjhebrew.sty"))
            continue;
        std::string dvi = typeset(c.name, c.engine, c.source);
        std::string bytes = read_file(dvi);
        // Cut after the last glyph of the page: before its eop, the byte
        // before the postamble, which the end of the file points to (past
        // the 223s and the identification byte).
        std::size_t end = bytes.size();
        while (end > 0 && static_cast<unsigned char>(bytes[end - 1]) == 223)
            end--;
        ASSERT_GT(end, 5u);
        std::size_t post = 0;
        for (std::size_t k = end - 5; k < end - 1; k++)
            post = post * 256 + static_cast<unsigned char>(bytes[k]);
        ASSERT_TRUE(post > 0 && post < bytes.size() && static_cast<unsigned char>(bytes[post - 1]) == 140);
        std::size_t eop = post - 1;
        std::string cut = dvi.substr(0, dvi.size() - 4) + "_cut.dvi";
        write_file(cut, bytes.substr(0, eop));
        run_result classic = sift(cut, {"--spacing=classic"});
        run_result adaptive = sift(cut, {"--spacing=adaptive"});
        EXPECT_EQ(classic.rc, 5) << classic.err;
        EXPECT_EQ(adaptive.rc, 5) << adaptive.err;
        EXPECT_FALSE(adaptive.out.empty());
        EXPECT_EQ(adaptive.out, classic.out);
    }
}

} // namespace
