#!/usr/bin/env python3
"""Writes the shipped parameter-file fragments in data/ from TeX Live's own tables.

Sources (found with kpsewhich, so TeX Live must be installed to regenerate;
a build only needs the committed output):
  * dvips encoding vectors (slot -> glyph name): ec.enc, lm-ec.enc, texmital.enc,
    texmsym.enc, texmext.enc, 8r.enc, Latin Modern's lm-*.enc, cm-super-ts1.enc;
    the Computer Modern OT1 variants come from Latin Modern's lm-rep-cm*.enc;
  * the AMS symbol fonts' AFM files (msam, msbm: built-in encodings);
  * pdfTeX's glyphtounicode.tex (glyph name -> Unicode);
  * TFM headers, for the exact coding-scheme strings;
  * the ls-R databases, for font names where a coding scheme is shared by
    fonts of different layouts (typewriter, italic, AMS symbols ...);
  * lm.map, for the Latin Modern fonts that use another encoding vector than
    the one of their coding scheme;
  * cm-super's T2A, T2B, T2C and X2 vectors, the cbfonts' CB.enc (LGR);
  * LaTeX's encoding definition files (ot2enc.def, lcyenc.def, ot6enc.def:
    slot -> command), the .dfu files (command -> Unicode) and the .fd files
    (the names of the fonts of an encoding, also of fonts that mktextfm makes
    on demand, such as the LH fonts);
  * unicode-math's table and hyperref's puenc.def and psdextra.def (command ->
    Unicode), for the glyph names of symbol fonts' AFM files (wasy, stmaryrd,
    cmtex, txfonts' extra fonts), latexsym.sty's declarations (lasy) and
    txfonts.sty's and pxfonts.sty's (the extra fonts' glyphs whose AFM
    names no table reads);
  * tex4ht's font tables (.htf: slot -> text) for Zapf Dingbats and, where
    other sources say nothing, marvosym (with marvosym.sty's commands) and
    cjhebrew (whose glyph names are read through the Adobe glyph list,
    glyphlist.txt, first);
  * pdfx's XMP metadata encoding l8ucyr-penc.def (command -> character),
    for the letters of T2B, T2C and X2 that the .dfu files lack, then the
    slot comments of fontinst's Cyrillic .etx files where they give a
    letter's Unicode name;
  * t4enc.def and the slot names of fccoding.mf (jknappen's fc fonts, T4);
  * the velthuis fonts' AFM files (Devanagari), whose glyph names are spelt
    as Unicode character names (Python's unicodedata);
  * the drivers of cmextra's METAFONT sources, for the layout of its fonts
    that carry no coding scheme; the Symbol font's AFM file; eurosym.sty;
  * tex4ht's table of cmcyr's KOI-7 fonts, and cmcyr's virtual fonts,
    read through to the fonts and slots they set; tex4ht's table of the
    Ibycus Greek fonts, corrected where the typeset glyphs differ;
  * montex's METAFONT coding file mccoding.mf (Mongolian Cyrillic letters
    over the Computer Modern fonts of the same names), and its code files
    mbcodes.mf, mocodes.mf, macodes.mf and mxcodes.mf (slot names of its
    Classical Mongolian and Manchu script fonts) with lmoenc.def and
    lmaenc.def (commands spelt as Unicode character names);
  * the METAFONT sources' slot names and character descriptions: copto.mf
    (cbcoptic), yannisgr's drivers and character files (rgreek, m_greek,
    greekcsc, rgrlower, rgrupper ...), the cbfonts' cbmetre.mf (the
    metrical signs of teubner's gmtr fonts), ctib's code table ctibcode.mf
    (Tibetan: its slot names in the package's transliteration) and the
    glyph descriptions of bangtex's sources (Bengali);
  * tex4ht's table of cmman, corrected by the character titles of cmman.mf;
    wnindic.map, the Washington Romanized Indic fonts' slot map, and the
    drivers they generate with; the METAFONT sources of euro-ce (euromac,
    cemac: draw_euro, draw_CE), of aramaic-serto (sertofont.mf,
    assyrfont.mf, syriacvowels.mf: glyph titles, spelt as Unicode's Syriac
    names), of the genealogy symbols (gen.mf), of casyl's Canadian
    syllabics (the syllables' titles, turned four ways) and trsy.mf
    (trsym's transformation symbols, read from the side each draws the open
    circle on).

Usage: data/gen/generate.py [output-directory]   (default: the data/ folder)
Files written: encodings.par, output.par, letters.par, conversion.par.
"""

import functools
import os
import re
import subprocess
import sys
import unicodedata

OUT_DIR = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# --------------------------------------------------------------------------
# Locating and reading TeX Live files


def kpse(name, fmt=None):
    args = ["kpsewhich"]
    if fmt:
        args.append("-format=" + fmt)
    args.append(name)
    out = subprocess.run(args, capture_output=True, text=True).stdout.strip()
    return out or None


def enc_path(name):
    return kpse(name, "enc files") or kpse(name)


def read_enc(name):
    """Slot -> glyph name list (256 entries, None for .notdef) of a dvips .enc file."""
    path = enc_path(name)
    if not path:
        sys.exit("cannot find " + name)
    text = open(path, encoding="latin-1").read()
    text = "\n".join(line.split("%", 1)[0] for line in text.splitlines())
    body = text[text.index("[") + 1:text.rindex("]")]
    names = re.findall(r"/([^\s/\[\]]+)", body)
    if len(names) != 256:
        sys.exit("%s: %d glyph names" % (name, len(names)))
    return [None if n == ".notdef" else n for n in names]


def read_afm_encoding(font, slots_below=128):
    path = kpse(font + ".afm")
    if not path:
        return None
    slots = [None] * 256
    for line in open(path, encoding="latin-1"):
        m = re.match(r"C (\d+) ; WX \S+ ; N (\S+) ;", line)
        if m and int(m.group(1)) < slots_below:
            slots[int(m.group(1))] = m.group(2)
    return slots


def tfm_file_scheme(path):
    """The coding scheme in a TFM file's header, or None."""
    data = open(path, "rb").read(80)
    if len(data) < 34 or (data[2] << 8 | data[3]) < 12:
        return None
    return data[33:33 + data[32]].decode("latin-1")


def tfm_coding_scheme(font):
    path = kpse(font + ".tfm")
    return tfm_file_scheme(path) if path else None


@functools.lru_cache(maxsize=None)
def ls_r_tfm_files():
    """(name, folder, path) of every TFM file in the ls-R databases of the
    installed TeX trees, the folder as ls-R gives it (./fonts/tfm/...)."""
    files = []
    for tree in kpse_var("TEXMFDIST"), "/usr/share/texmf", kpse_var("TEXMFLOCAL"):
        lsr = os.path.join(tree, "ls-R") if tree else None
        if not (lsr and os.path.exists(lsr)):
            continue
        folder = ""
        for line in open(lsr, encoding="latin-1"):
            line = line.strip()
            if line.endswith(":"):
                folder = line[:-1]
            elif line.endswith(".tfm"):
                files.append((line[:-4], folder, os.path.join(tree, folder, line)))
    return tuple(files)


def tfm_names():
    """Every TFM name in the ls-R databases of the installed TeX trees."""
    return {name for name, _, _ in ls_r_tfm_files()}


def kpse_var(var):
    out = subprocess.run(["kpsewhich", "-var-value", var], capture_output=True, text=True).stdout.strip()
    return out or None


def lm_map():
    """Latin Modern TFM name -> encoding file, from lm.map."""
    result = {}
    path = kpse("lm.map")
    if path:
        for line in open(path, encoding="latin-1"):
            m = re.match(r"(\S+) .*<(\S+\.enc)", line)
            if m:
                result[m.group(1)] = m.group(2)
    return result


# --------------------------------------------------------------------------
# Glyph names -> Unicode

# Choices that differ from pdfTeX's list, or names it lacks.
UNICODE_OVERRIDES = {
    "commabelowcomb": "\u0326",  # marks set under a letter (see BELOW_MARKS)
    "macronbelowcomb": "\u0331",
    "Omega": "\u03a9",          # Greek capital omega in OT1 and OML, not the Ohm sign
    "Delta": "\u0394",          # Greek capital delta, not the increment sign
    "mu": "\u03bc",             # Greek small mu
    "suppress": "",             # OT1 stroke that builds l-slash; alone it prints nothing
    "cwm": "",                  # T1 compound-word mark
    "compwordmark": "",
    "perthousandzero": "0",     # the extra zero of per-mille signs (see the conversion rules)
    "hyphen.tt": "-",           # typewriter hyphen, kept apart from the text hyphen
    "asciicircum.tt": "^",
    "asciitilde.tt": "~",
    "hyphen.tt.word": "-",      # a typewriter hyphen after a small letter (DEFAULT conversion)
    "hyphen.cap": "-",          # a hyphen after a capital (made by the DEFAULT conversion)
    "pagebreak.deferred": "\n\f", # a page break inside a hyphenated word (DEFAULT conversion)
    "Germandbls": "SS", "germandblS": "SS",   # (Kerkis' name)
    "fj": "fj",
    "internalchar1": "", "internalchar2": "",   # CB.enc: an empty slot and an invisible strut
    # Ligature glyphs print as the ligature characters; the conversion tables
    # split them into letters, so only the raw table shows these.
    "ff": "\ufb00", "fi": "\ufb01", "fl": "\ufb02", "ffi": "\ufb03", "ffl": "\ufb04",
    "space": " ",
    "nbspace": "\u00a0",
    "epsilon1": "\u03b5",
    "theta1": "\u03d1",
    "pi1": "\u03d6",
    "rho1": "\u03f1",
    "sigma1": "\u03c2",
    "phi1": "\u03c6",
    "phi": "\u03d5",
    "tieaccentlowercase": "",
    "tieaccentcapital": "",
    "tie": "",
    "vector": "",
    # Companion and AMS symbols that pdfTeX's list lacks.
    "born": "*", "died": "\u2020", "divorced": "\u26ae", "married": "\u26ad", "leaf": "\u2766",
    "recipe": "\u211e", "servicemark": "\u2120", "copyleft": "\U0001f12f", "discount": "\u2052",
    "mho": "\u2127", "ohm": "\u2126", "naira": "\u20a6", "peso": "\u20b1", "guarani": "\u20b2",
    "baht": "\u0e3f", "permyriad": "\u2031", "published": "\u2117", "twelveudash": "\u2012",
    "hyphendbl": "\u2e40", "blanksymbol": "\u2422", "cwmascender": "", "cwmcapital": "",
    "diameter": "\u2300", "anglearc": "\u2322", "quillbracketleft": "\u2045",
    "quillbracketright": "\u2046", "bigcircle": "\u25ef", "dotbelow": "", "hookabove": "",
    "tildelow": "~", "orogate": "\u2e18", "Orogate": "\u2e18", "gnaborretni": "\u2e18",
    "mapsto": "", "arrowhookleft": "", "arrowhookright": "",
    "arrowaxisleft": "\u2190", "arrowaxisright": "\u2192", "axisshort": "\u2223",
    "barshort": "\u2223", "parallelshort": "\u2225", "notshortbar": "\u2224",
    "notshortparallel": "\u2226", "squaresmallsolid": "\u25aa", "greaterornotsimilar": "\u22e7",
    "lessornotsimilar": "\u22e6", "subsetornoteql": "\u228a", "supersetornoteql": "\u228b",
    "vextendsingle": "\u2223", "vextenddouble": "\u2225", "unionsq": "\u2294",
    "unionmulti": "\u228e", "circledot": "\u2299", "circleplus": "\u2295",
    "circlemultiply": "\u2297", "contintegral": "\u222e", "angbracketleft": "\u27e8",
    "angbracketright": "\u27e9",
}
# Pieces of big delimiters, radicals and wide accents: the converter cannot
# stack them, and their text would only break up a formula.
PIECE = re.compile(r"(arrow(dbl)?(tp|bt|vertex(dbl)?)|radical(tp|bt|vertex)|bracehtip\w+|(hat|tilde)wide\w*)")
SIZE_SUFFIX = re.compile(r"(.+?)(big|Big|bigg|Bigg|text|display)")

# Double-struck capitals of msbm (U+1D538 block, with the letter-like symbols
# that Unicode placed earlier).
DOUBLE_STRUCK = {"C": 0x2102, "H": 0x210D, "N": 0x2115, "P": 0x2119, "Q": 0x211A, "R": 0x211D, "Z": 0x2124}


def read_glyph_to_unicode():
    path = kpse("glyphtounicode.tex")
    table = {}
    for line in open(path, encoding="latin-1"):
        m = re.match(r"\\pdfglyphtounicode\{([^}]*)\}\{([0-9A-Fa-f ]+)\}", line)
        if m:
            text = "".join(chr(int(h, 16)) for h in m.group(2).split())
            # Characters beyond the BMP stand there as UTF-16 surrogate pairs.
            table[m.group(1)] = text.encode("utf-16-le", "surrogatepass").decode("utf-16-le")
    return table


G2U = read_glyph_to_unicode()


def glyph_unicode(name):
    """Unicode text of a glyph name, or None when unknown."""
    if name in UNICODE_OVERRIDES:
        return UNICODE_OVERRIDES[name]
    if PIECE.fullmatch(name):
        return ""
    if name in ("Breve", "Circumflex", "Dotaccent", "Ring", "Tilde", "Grave", "Acute", "Dieresis",
                "Hungarumlaut", "Caron", "Macron"):
        return glyph_unicode(name.lower())
    if name.startswith("msbm.") and len(name) == 6:
        letter = name[5]
        return chr(DOUBLE_STRUCK.get(letter, 0x1D538 + ord(letter) - ord("A")))
    if name in G2U:
        return G2U[name]
    m = re.fullmatch(r"uni((?:[0-9A-F]{4})+)", name)
    if m:
        h = m.group(1)
        return "".join(chr(int(h[i:i + 4], 16)) for i in range(0, len(h), 4))
    m = re.fullmatch(r"u([0-9A-F]{4,6})", name)
    if m:
        return chr(int(m.group(1), 16))
    m = SIZE_SUFFIX.fullmatch(name)
    if m and name not in G2U:
        return glyph_unicode(m.group(1))
    if "." in name:
        base = name.split(".", 1)[0]
        if base:
            return glyph_unicode(base)
    if "_" in name:
        parts = [glyph_unicode(p) for p in name.split("_")]
        if all(p is not None for p in parts):
            return "".join(parts)
    return None


# --------------------------------------------------------------------------
# The encodings

ALL_TFM = tfm_names()
ENCODINGS_BY_ID = {}
LM_MAP = lm_map()


def fonts_matching(pattern):
    rx = re.compile(pattern)
    return sorted(n for n in ALL_TFM if rx.fullmatch(n))


def renamed(slots, changes):
    slots = list(slots)
    for code, name in changes.items():
        slots[code] = name
    return slots


def clean_names(slots):
    """Drop suffixes that only tell glyph variants of one character apart
    (quotedblright.cm, OE.dup ...), so that one character is one symbol."""
    result = []
    for name in slots:
        if name and "." in name and not name.endswith(".tt") and not name.startswith("msbm."):
            base = name.split(".", 1)[0]
            if base and glyph_unicode(base) == glyph_unicode(name):
                name = base
        if name == "uni2423":
            name = "visiblespace"
        result.append(name)
    return result


ENCODINGS = []   # (id, comment, slots, layout names, font names)


def add_encoding(ident, comment, slots, layouts=(), fonts=()):
    """layouts: coding schemes, each given as the name of a font to read it
    from or as "=SCHEME" for a scheme written out (case does not matter to
    the converter's second lookup, so one spelling per scheme is enough)."""
    schemes = []
    for entry in layouts:
        s = entry[1:] if entry.startswith("=") else tfm_coding_scheme(entry)
        if s and s.upper() not in (x.upper() for x in schemes):
            schemes.append(s)
    ENCODINGS.append((ident, comment, clean_names(slots), schemes, sorted(set(fonts))))
    ENCODINGS_BY_ID[ident] = ENCODINGS[-1]


def lm_fonts(prefix, encfile):
    return [f for f, e in LM_MAP.items() if f.startswith(prefix) and e == encfile]


# The typewriter hyphen gets a symbol of its own: LaTeX does not hyphenate
# typewriter fonts, so a hyphen there is mostly typed text (code). TeX's \^ and
# \~ use the ASCII circumflex and tilde of the OT1 typewriter fonts as accents;
# they get symbols of their own too, composed only with the small letters that
# languages put these accents on most (a e i o u, and a o n), since the same
# glyphs before other letters are more likely code (x^y, ~Node, ~user).
TT_HYPHEN = {45: "hyphen.tt"}
OT1_TT = {19: "acute.tt", 45: "hyphen.tt", 94: "asciicircum.tt", 126: "asciitilde.tt"}

# OT1 and its Computer Modern variants.
ot1 = read_enc("lm-rep-cmrm.enc")
add_encoding("OT1", "OT1 text: cmr, cmbx, cmsl, cmss ... and the 7t virtual fonts; txfonts' sans fonts",
             ot1, layouts=["cmr10", "=TEX TEXT"], fonts=fonts_matching(r"[tp]x(b)?ss(sc)?"))
add_encoding("OT1-italic", "OT1 italic text: a sterling sign in place of the dollar sign",
             read_enc("lm-rep-cmit.enc"),
             fonts=fonts_matching(r"cm(ti|bxti|u|fi)\d+") + ["cmti5", "cmti6", "cmti7", "cmti8", "cmti9",
                                                            "cmti10", "cmti12", "cmbxti10", "cmu10", "cmfi10"]
             + fonts_matching(r"[pu][a-z]{2}[a-z]*i7t"))
add_encoding("OT1-csc", "OT1 without f-ligatures: cmcsc, cmr5",
             read_enc("lm-rep-cmsc.enc"), layouts=["cmcsc10", "=TEX TEXT WITHOUT F-LIGATURES"])
add_encoding("OT1-tt", "OT1 typewriter: cmtt, cmsltt, cmtcsc, the 7t Courier fonts",
             renamed(read_enc("lm-rep-cmtt.enc"), OT1_TT),
             layouts=["cmtt10", "=TEX TYPEWRITER TEXT"])
add_encoding("OT1-itt", "OT1 italic typewriter: cmitt",
             renamed(read_enc("lm-rep-cmitt.enc"), OT1_TT),
             fonts=["cmitt10"] + fonts_matching(r"cmitt\d+"))

# Latin Modern's 256-slot OT1 companions.
add_encoding("LM-OT1", "Latin Modern OT1 (rm-lm*)", read_enc("lm-rm.enc"), layouts=["rm-lmr10", "=RMATH ENCODING"])
add_encoding("LM-OT1-tt", "Latin Modern OT1 typewriter", renamed(read_enc("lm-rmtt.enc"), TT_HYPHEN),
             fonts=lm_fonts("rm-", "lm-rmtt.enc"))
add_encoding("LM-OT1-csc", "Latin Modern OT1 small capitals", read_enc("lm-rmsc.enc"),
             fonts=lm_fonts("rm-", "lm-rmsc.enc"))

# T1 (Cork).
t1 = read_enc("ec.enc")
t1_tt_fonts = (fonts_matching(r"ec(tt|tc|it|st|ltt)\d+") + fonts_matching(r"iecltt\d*")
               + fonts_matching(r"ec-lmt[a-z]*\d+") + fonts_matching(r"[pu]cr[a-z]*8t[n]?")
               + fonts_matching(r"(t1x|tyx)b?tt[a-z]*") + fonts_matching(r"sf(tt|tc|it|st)\d+")
               + fonts_matching(r"aett\d+|aesltt\d+|aeitt\d+|aetcsc\d+"))
add_encoding("T1", "T1 (Cork): EC fonts, the 8t virtual fonts, ae fonts", t1,
             layouts=["ecrm1000", "=EXTENDED TEX FONT ENCODING - LATIN"])
add_encoding("LM-T1", "Latin Modern T1 (ec-lm*)", read_enc("lm-ec.enc"), layouts=["ec-lmr10", "=EC ENCODING /CORK/"])
add_encoding("T1-tt", "T1 typewriter fonts (no hyphenation in them: their hyphen is literal)",
             renamed(t1, {45: "hyphen.tt", 127: "hyphen.tt"}), fonts=t1_tt_fonts)
# The virtual fonts of Monotype's Helvetica for HP printers (mhvr, mhvb ...,
# coding scheme "TeX text for HP") have OT1's lower half (f-ligatures at 11-15,
# ß at 25, ¡ and ¿ at 60 and 62) and T1's upper half (they set Ă at 128 and Ą
# at 129 from the raw fonts' Latin-2 codes, À at 192 from their Roman-8 ones,
# SS at 223).
add_encoding("OT1-T1-HP", "Monotype Helvetica for HP (mhv*): OT1 below 128, T1 above",
             ot1[:128] + t1[128:], layouts=["=TEX TEXT FOR HP"])

# TS1 companion symbols.
ts1 = read_enc("cm-super-ts1.enc")
add_encoding("TS1", "TS1 text companion: tc*, *8c, pcx*", ts1,
             layouts=["tcrm1000", "=TEX TEXT COMPANION SYMBOLS 1---TS1", "pcxr",
                      "=TEX TEXT COMPANION SYMBOLS - TS1"])
add_encoding("LM-TS1", "Latin Modern TS1 (ts1-lm*)", read_enc("lm-ts1.enc"),
             layouts=["ts1-lmr10", "=TS1 ENCODING /TEXT COMPANION FOR EC/"])

# Other text encodings.
add_encoding("8r", "8r (TeXBase1): the raw PostScript fonts (also under their short names, ptmr ...)",
             read_enc("8r.enc"), layouts=["ptmr8r", "=TEXBASE1ENCODING", "=TEXBASE1ENCODING + DVIPSENCODING"])
add_encoding("LY1", "LY1 (TeX'n'ANSI): Latin Modern, txfonts", read_enc("lm-texnansi.enc"),
             layouts=["texnansi-lmr10", "=LY1 ENCODING /TEX'N'ANSI, Y&Y/", "=TEX AND WINDOWS ANSI"])
for ident, font, enc in (("CS", "cs-lmr10", "lm-cs"), ("L7X", "l7x-lmr10", "lm-l7x"),
                         ("QX", "qx-lmr10", "lm-qx"), ("T5", "t5-lmr10", "lm-t5")):
    if tfm_coding_scheme(font) and enc_path(enc + ".enc"):
        # vntex's fonts spell the T5 scheme their own way.
        extra = ["=VIETNAMESE TEX FONT ENCODING", "=VIETNAMESE TEX FONT ENCODING - T5"] if ident == "T5" else []
        add_encoding(ident, "Latin Modern " + ident + (" and vntex" if extra else ""), read_enc(enc + ".enc"),
                     layouts=[font] + extra)
        prefix = font.split("-")[0] + "-"
        for variant in ("tt", "sc"):
            vfile = "%s%s.enc" % (enc, variant)
            vfonts = lm_fonts(prefix, vfile)
            if vfonts and enc_path(vfile):
                slots = read_enc(vfile)
                if variant == "tt":
                    slots = renamed(slots, TT_HYPHEN)
                add_encoding("%s-%s" % (ident, variant), "Latin Modern %s %s" % (ident, variant), slots, fonts=vfonts)

# Math.
# txfonts and pxfonts say which standard layout their math fonts follow.
add_encoding("OML", "OML math italic: cmmi, lmmi, txmi, pxmi", read_enc("texmital.enc"),
             layouts=["cmmi10", "=TEX MATH ITALIC", "=CMMIENCODING", "=FONTSPECIFIC + CMMIENCODING"])
add_encoding("OMS", "OMS math symbols: cmsy, lmsy, txsy, pxsy", read_enc("texmsym.enc"),
             layouts=["cmsy10", "=TEX MATH SYMBOLS", "=CMSYENCODING", "=FONTSPECIFIC + CMSYENCODING"])
add_encoding("OMX", "OMX math extension: cmex, lmex, txex, pxex", read_enc("texmext.enc"),
             layouts=["cmex10", "=TEX MATH EXTENSION", "=CMEXENCODING", "=FONTSPECIFIC + CMEXENCODING"])
msam = read_afm_encoding("msam10")
if msam:
    add_encoding("msam", "AMS symbols A (same coding scheme as OMS); txsya, pxsya", msam,
                 layouts=["=MSAMENCODING", "=FONTSPECIFIC + MSAMENCODING"],
                 fonts=["msam5", "msam6", "msam7", "msam8", "msam9", "msam10"] + fonts_matching(r"msam\d+"))
msbm = read_afm_encoding("msbm10")
if msbm:
    msbm = ["msbm." + n if n and len(n) == 1 and n.isupper() else n for n in msbm]
    add_encoding("msbm", "AMS symbols B: blackboard-bold capitals (same coding scheme as OMS); txsyb, pxsyb", msbm,
                 layouts=["=MSBMENCODING", "=FONTSPECIFIC + MSBMENCODING"],
                 fonts=["msbm5", "msbm6", "msbm7", "msbm8", "msbm9", "msbm10"] + fonts_matching(r"msbm\d+"))

# Fonts that carry their own encoding, read from their AFM files: Euler,
# script, wasy and LaTeX symbols. Alternative letter forms (dalt, dnos) are
# the letter; glyphs that Unicode lacks are left out (they print nothing).
for family, pattern, comment in (("eufm10", r"eufm\d+", "Euler fraktur"), ("eufb10", r"eufb\d+", "Euler fraktur bold"),
                                 ("eusm10", r"eusm\d+", "Euler script"), ("eusb10", r"eusb\d+", "Euler script bold"),
                                 ("eurm10", r"eurm\d+", "Euler roman"), ("eurb10", r"eurb\d+", "Euler roman bold"),
                                 ("euex10", r"euex\d+", "Euler extension"), ("rsfs10", r"rsfs\d+", "Ralph Smith's script")):
    slots = read_afm_encoding(family)
    if not slots:
        continue
    fixed = []
    for n in slots:
        m = re.fullmatch(r"([A-Za-z])(alt|nos)", n or "")
        if m:
            n = m.group(1)
        fixed.append(n if n and glyph_unicode(n) is not None else None)
    add_encoding(family, comment + " (encoding of the font's AFM file)", fixed,
                 fonts=fonts_matching(pattern) + [family])

# --------------------------------------------------------------------------
# Other scripts and symbol fonts. Where a font family has no dvips encoding
# vector, its slots come from LaTeX's encoding definition file (slot ->
# command) and the matching .dfu file (command -> Unicode); its font names
# come from the .fd files, which is also how LaTeX finds them (the LH fonts
# are made by mktextfm on first use, so their TFM files are in no ls-R).

ACCENT_COMMANDS = {"`": "grave", "'": "acute", "^": "circumflex", "~": "tilde", '"': "dieresis",
                   "H": "hungarumlaut", "r": "ring", "v": "caron", "u": "breve", "=": "macron",
                   ".": "dotaccent", "c": "cedilla", "k": "ogonek"}
# The combining character of each accent glyph.
COMBINING = {"grave": "\u0300", "acute": "\u0301", "circumflex": "\u0302", "tilde": "\u0303", "macron": "\u0304",
             "breve": "\u0306", "dotaccent": "\u0307", "dieresis": "\u0308", "ring": "\u030a",
             "hungarumlaut": "\u030b", "caron": "\u030c", "cedilla": "\u0327", "ogonek": "\u0328"}


def tex_path(name):
    path = kpse(name)
    if not path:
        sys.exit("cannot find " + name)
    return path


def tex_number(text):
    """A TeX number as written in a declaration: 65, "41, '101 or `A."""
    text = text.strip()
    if text.startswith('"'):
        return int(text[1:], 16)
    if text.startswith("'"):
        return int(text[1:], 8)
    if text.startswith("`"):
        return ord(text[-1])
    return int(text)


def mf_char_code(text):
    """The code of a beginchar: a number, oct"..." or a one-character string."""
    text = text.strip()
    m = re.fullmatch(r'oct\s*"([0-7]+)"', text)
    if m:
        return int(m.group(1), 8)
    m = re.fullmatch(r'"(.)"', text)
    if m:
        return ord(m.group(1))
    return int(text) if text.isdigit() else None


def read_dfu(*files):
    """LaTeX command -> Unicode text, from \\DeclareUnicodeCharacter lines."""
    table = {}
    for f in files:
        for m in re.finditer(r"\\DeclareUnicodeCharacter\{([0-9A-Fa-f]+)\}\{\\([A-Za-z@]+|.)\s*\}",
                             open(tex_path(f), encoding="latin-1").read()):
            table.setdefault(m.group(2), chr(int(m.group(1), 16)))
    return table


def read_unicode_math():
    """Math command -> character, from unicode-math's table (its command names
    are the ones of the symbol packages and of many glyph names in their AFM files)."""
    table = {}
    path = kpse("unicode-math-table.tex")
    if path:
        for m in re.finditer(r'\\UnicodeMathSymbol\{"([0-9A-Fa-f]+)\}\{\\([A-Za-z]+)\s*\}',
                             open(path, encoding="utf-8").read()):
            table.setdefault(m.group(2), chr(int(m.group(1), 16)))
    return table


def read_pdf_text_commands():
    """Text command -> character from hyperref's PDF-string encoding, puenc.def."""
    pu = kpse("puenc.def")
    if not pu:
        return {}
    # A comment may give several characters (U+227E U+0338: a negated
    # relation); all of them make the text.
    return {m.group(1): "".join(chr(int(u, 16)) for u in re.findall(r"[0-9A-F]{4,6}", m.group(2)))
            for m in re.finditer(r"\\DeclareTextCommand\{\\(\w+)\}\{PU\}\{[^\n]*?%\*?\s*(U\+[0-9A-F]{4,6}(?: U\+[0-9A-F]{4,6})*)",
                                 open(pu, encoding="latin-1").read())}


PDF_TEXT_COMMANDS = read_pdf_text_commands()


def read_pdf_string_commands():
    """Command -> character from hyperref's PDF-string tables: psdextra.def
    gives the math and symbol-package commands (wasysym, stmaryrd, latexsym
    ...) that stand for text commands of puenc.def."""
    table = {}
    extra = kpse("psdextra.def")
    if extra:
        for m in re.finditer(r"\\let\\(\w+)\\(\w+)", open(extra, encoding="latin-1").read()):
            if m.group(2) in PDF_TEXT_COMMANDS:
                table.setdefault(m.group(1), PDF_TEXT_COMMANDS[m.group(2)])
    return table


UNICODE_MATH = read_unicode_math()
for command, char in read_pdf_string_commands().items():
    UNICODE_MATH.setdefault(command, char)


def unicode_names():
    """Character -> the glyph name the encodings so far use for it, so that
    one character read from different sources is one symbol."""
    result = {}
    for _, _, slots, _, _ in ENCODINGS:
        for n in slots:
            if isinstance(n, str):   # (a glyph of several symbols is a tuple)
                u = glyph_unicode(n)
                if u and len(u) == 1:
                    result.setdefault(u, n)
    return result


def char_name(u, known):
    if len(u) != 1:
        return "_".join(char_name(c, known) for c in u)
    return known.get(u) or ("uni%04X" if ord(u) < 0x10000 else "u%X") % ord(u)


def read_def(fname, enc, dfu, fallback=None):
    """Slots of a LaTeX encoding definition file: symbols, accents and
    composites; commands turn into glyph names through their Unicode text.
    fallback gives the slots the file leaves undeclared (ASCII in most)."""
    text = "\n".join(line.split("%", 1)[0] for line in open(tex_path(fname), encoding="latin-1"))
    text = text.replace("\\LastDeclaredEncoding", enc)
    known = unicode_names()
    slots = list(fallback) if fallback else [None] * 256
    declared = set()
    for m in re.finditer(r"\\DeclareTextSymbol\{?\\([A-Za-z@]+|.)\}?\{" + enc + r"\}\{([^}]+)\}", text):
        code = tex_number(m.group(2))
        u = dfu.get(m.group(1))
        slots[code] = char_name(u, known) if u else None
        declared.add(code)
    for m in re.finditer(r"\\DeclareTextAccent\{?\\(.)\}?\{" + enc + r"\}\{([^}]+)\}", text):
        code = tex_number(m.group(2))
        slots[code] = ACCENT_COMMANDS.get(m.group(1))
        declared.add(code)
    for m in re.finditer(r"\\DeclareTextComposite\{?\\(.)\}?\{" + enc + r"\}\{\\?([^}]+)\}\{([^}]+)\}", text):
        code = tex_number(m.group(3))
        if code in declared:
            continue
        base = dfu.get(m.group(2), m.group(2) if len(m.group(2)) == 1 else None)
        accent = COMBINING.get(ACCENT_COMMANDS.get(m.group(1), ""))
        if base and accent:
            u = unicodedata.normalize("NFC", base + accent)
            if len(u) == 1:
                slots[code] = char_name(u, known)
                declared.add(code)
    return slots


def fd_fonts(enc, directories):
    """Font names of the .fd files of an encoding: the sizes of a size group
    that ends in gen* or genb* give one name each (genb* four digits)."""
    names = set()
    for d in directories:
        folder = os.path.dirname(tex_path(d))
        for f in sorted(os.listdir(folder)):
            if not (f.startswith(enc.lower()) and f.endswith(".fd")):
                continue
            text = "".join(line.split("%", 1)[0] for line in open(os.path.join(folder, f), encoding="latin-1"))
            # The cyrillic bundle's shorthands for EC-like families.
            text = re.sub(r"\\EC@family\{[^}]*\}\{[^}]*\}\{[^}]*\}\{[^}]*\}\{(\w+)\}",
                          r"{<5><6><7><8><9><10><10.95><12><14.4><17.28><20.74><24.88><29.86><35.83>genb*\1}", text)
            text = re.sub(r"\\EC@ttfamily\{[^}]*\}\{[^}]*\}\{[^}]*\}\{[^}]*\}\{(\w+)\}",
                          r"{<5><6><7><8>\g<1>0800 <9><10><10.95><12><14.4><17.28><20.74><24.88><29.86><35.83>genb*\1}", text)
            sizes = []
            for m in re.finditer(r"<([^>]*)>\s*([^<{}]*)", text):
                sizes.append(m.group(1))
                font_function = re.sub(r"\[[^\]]*\]", "", m.group(2)).strip()
                if not font_function:
                    continue
                func, _, font = font_function.rpartition("*")
                font = font.split()[0] if font.split() else ""
                if func.endswith("sub") or "/" in font or not re.fullmatch(r"[a-z][a-z0-9]*", font):
                    pass
                elif func.endswith("genb"):
                    names.update("%s%04d" % (font, round(float(z) * 100)) for z in sizes if z and z != "-")
                elif func.endswith("gen"):
                    names.update(font + z for z in sizes if z.isdigit())
                else:
                    names.add(font)
                sizes = []
    return sorted(names)


def fonts_in_directory(fragment):
    """TFM names under the ls-R folders whose path contains fragment."""
    return sorted({name for name, folder, _ in ls_r_tfm_files() if fragment in folder})


def add_fonts(ident, fonts):
    """More fonts for an encoding added before."""
    entry = ENCODINGS_BY_ID[ident]
    entry[4][:] = sorted(set(entry[4]) | set(fonts))


# Computer Modern variants whose TFM files carry no coding scheme (cmextra's
# cmsl6, cmsltt9, cmvtti10 ...): the driver file that their METAFONT source
# generates with, and its ligature level, say which layout they have, as the
# drivers choose their own coding scheme (roman.mf: "TeX text" when ligs > 1,
# "TeX typewriter text" when ligs = 0, else "TeX text without f-ligatures").
# Driver -> the encoding for ligs > 1, ligs = 1 and ligs = 0 (None: none
# fits); a title font has capitals and digits only, where OT1 has them.
CM_DRIVER_ENCODINGS = {
    "roman": ("OT1", "OT1-csc", "OT1-tt"),
    "textit": ("OT1-italic", None, "OT1-itt"),
    "csc": ("OT1-csc", "OT1-csc", "OT1-tt"),
    "title": ("OT1", "OT1", "OT1"),
    "texset": ("cmtex10", "cmtex10", "cmtex10"),
    "mathsy": ("OMS", "OMS", "OMS"),
}


def cm_fonts_by_driver(directory, aliases=None):
    """Encoding -> the fonts of a folder that have no coding scheme and whose
    METAFONT source generates with one of CM_DRIVER_ENCODINGS' drivers
    (aliases: the name of a family's own driver -> the one it follows)."""
    aliases = aliases or {}
    result = {}
    for name in fonts_in_directory(directory):
        if tfm_coding_scheme(name):
            continue
        path = kpse(name + ".mf")
        if not path:
            continue
        source = open(path, encoding="latin-1").read()
        driver = re.search(r"^\s*generate\s+(\w+)", source, re.M)
        ligs = re.search(r"\bligs\s*:=\s*(\d+)", source)
        follows = aliases.get(driver.group(1), driver.group(1)) if driver else None
        if not (follows and ligs and follows in CM_DRIVER_ENCODINGS):
            continue
        level = int(ligs.group(1))
        ident = CM_DRIVER_ENCODINGS[follows][0 if level > 1 else 1 if level == 1 else 2]
        if ident and ident in ENCODINGS_BY_ID:
            result.setdefault(ident, []).append(name)
    return result


ASCII_FALLBACK = [n if n and c < 128 and glyph_unicode(n) and len(glyph_unicode(n)) == 1
                  and ord(glyph_unicode(n)) < 128 else None for c, n in enumerate(read_enc("lm-ec.enc"))]
ASCII_PUNCT = [n if n and (33 <= c <= 63 or c in (91, 93)) else None for c, n in enumerate(ASCII_FALLBACK)]

# Cyrillic: T2A, T2B, T2C and X2 from cm-super's vectors (their extra letters
# named after LaTeX commands, read through the .dfu files); OT2 and LCY from
# the encoding definition files. The fonts have no coding scheme (LH) or one
# shared with Latin fonts (wncyr: "TeX text without f-ligatures").
CYR_DFU = read_dfu("t2aenc.dfu", "t2benc.dfu", "t2cenc.dfu", "x2enc.dfu", "ot2enc.dfu", "lcyenc.dfu")


def read_xmp_text_commands(fname):
    """Command -> character from one of pdfx's encodings for XMP metadata
    (\\DeclareTextCommand{\\CYRQ}{L8U}{Ԛ}: the character written out in
    UTF-8). They name letters of T2B, T2C and X2 that neither the .dfu files
    nor hyperref know. The first declaration of a command wins (\\CYRLHK is
    declared twice: Ԓ, el with hook, then Ԡ, el with middle hook)."""
    path = kpse(fname)
    table = {}
    if path:
        for m in re.finditer(r"\\DeclareTextCommand\{\\(\w+)\}\{L8U\}\{(.)\}", open(path, encoding="utf-8").read()):
            table.setdefault(m.group(1), m.group(2))
    return table


XMP_CYRILLIC = read_xmp_text_commands("l8ucyr-penc.def")


def read_etx_letter_names():
    """Command -> character from the slot comments of fontinst's Cyrillic
    encoding files (\\comment{Cyrillic capital letter en with left hook
    `\\CYRNLHK'.}): a comment that is a character's Unicode name names the
    letter. Comments that are empty or name no Unicode character (such as
    the Cyrillic delta) say nothing."""
    table = {}
    path = kpse("t2a.etx")
    if not path:
        return table
    folder = os.path.dirname(path)
    for fname in sorted(os.listdir(folder)):
        if not fname.endswith(".etx"):
            continue
        text = open(os.path.join(folder, fname), encoding="latin-1").read()
        for m in re.finditer(r"\\comment\{([A-Za-z][A-Za-z ]*?)\s*`\\(\w+)'", text):
            try:
                table.setdefault(m.group(2), unicodedata.lookup(m.group(1).upper()))
            except KeyError:
                pass
    return table


ETX_CYRILLIC = read_etx_letter_names()
for ident in ("T2A", "T2B", "T2C", "X2"):
    slots = []
    for n in read_enc("cm-super-%s.enc" % ident.lower()):
        if n and glyph_unicode(n) is None and re.fullmatch(r"(CYR|cyr)[A-Za-z]+", n):
            u = CYR_DFU.get(n) or PDF_TEXT_COMMANDS.get(n) or XMP_CYRILLIC.get(n) or ETX_CYRILLIC.get(n)
            n = char_name(u, unicode_names()) if u else None
        slots.append(n)
    add_encoding(ident, "Cyrillic %s: the LH fonts (la*, lb*, lc*, rx*) and cm-super" % ident, slots,
                 fonts=fd_fonts(ident, ["%senc.def" % ident.lower()]))
add_encoding("OT2", "Cyrillic OT2: wncyr and the LH wn* fonts",
             read_def("ot2enc.def", "OT2", CYR_DFU, ASCII_PUNCT),
             fonts=fd_fonts("OT2", ["ot2enc.def"]) + fonts_in_directory("amsfonts/cyrillic"))
add_encoding("LCY", "Cyrillic LCY: the LH lh* fonts",
             read_def("lcyenc.def", "LCY", CYR_DFU, ASCII_FALLBACK), fonts=fd_fonts("LCY", ["lcyenc.def"]))

# Greek: the cbfonts carry CB.enc (LGR) built in; their coding scheme,
# UNSPECIFIED, says nothing, so they go by name. Levy's fonts (grreg ...),
# which LGR grew out of, share its letters and accented letters.
if enc_path("CB.enc"):
    # CB.enc notes each slot's code point; where a name reads otherwise in
    # math (phi is the straight phi of OML), the note wins when it is a letter
    # of the basic Greek alphabet (the note of Upsilon, U+03D2, is a slip).
    notes = re.findall(r"^/\S+\s*%\s*(\d+)--U\+([0-9A-F]+)", open(enc_path("CB.enc"), encoding="latin-1").read(), re.M)
    notes = {int(code): chr(int(u, 16)) for code, u in notes}
    cb = []
    for code, n in enumerate(read_enc("CB.enc")):
        if (n and code in notes and glyph_unicode(n) != notes[code] and len(glyph_unicode(n) or "") == 1
                and "\u0391" <= notes[code] <= "\u03c9"):
            n = char_name(notes[code], {})
        cb.append(n if n and not n.startswith("uni0020") else None)
    # GFS Porson's LGR virtual font names its scheme after the raw font's
    # vector, in capitals. (GFS Baskerville's and Kerkis' do the same, but
    # their slots differ from CB.enc's: Kerkis puts a word-initial beta in
    # slot 16, so they are left without a table.)
    add_encoding("LGR", "Greek LGR: cbfonts, Levy's fonts, GFS Porson", cb, layouts=["=PORSONEL"],
                 fonts=[f for f in fonts_in_directory("cbfonts") if not f.startswith("gmtr")]
                 + fonts_in_directory("public/levy"))


def dvips_map_encodings():
    """Raw font name -> encoding vector file, from every dvips map file of the TeX trees."""
    result = {}
    for tree in kpse_var("TEXMFDIST"), "/usr/share/texmf":
        folder = os.path.join(tree, "fonts", "map", "dvips") if tree else None
        if not (folder and os.path.isdir(folder)):
            continue
        for root, _, files in sorted(os.walk(folder)):
            for f in sorted(files):
                if f.endswith(".map"):
                    for line in open(os.path.join(root, f), encoding="latin-1"):
                        m = re.match(r"(\S+) .*<\[?(\S+\.enc)\b", line)
                        if m:
                            result.setdefault(m.group(1), m.group(2))
    return result


# Parameter bytes of the DVI commands that a virtual font's packet may hold
# besides glyphs and font changes: set_rule, put_rule, and the moves right1,
# w1, x1, down1, y1, z1 and their 2- to 4-byte forms (push, pop, w0, x0, y0
# and z0 have none).
DVI_PARAMETER_BYTES = {132: 8, 137: 8}
for first in (143, 148, 153, 157, 162, 167):
    for k in range(4):
        DVI_PARAMETER_BYTES[first + k] = k + 1


def vf_first_glyphs(font):
    """Code -> (raw font, code) of the first glyph that each character of a
    virtual font sets (None where it sets none)."""
    path = kpse(font + ".vf")
    if not path:
        return None
    data = open(path, "rb").read()
    number = lambda at, n: int.from_bytes(data[at:at + n], "big")
    fonts, packets = {}, {}
    i = 3 + data[2] + 8
    while data[i] != 248:
        op = data[i]
        if 243 <= op <= 246:
            n = op - 242
            k = number(i + 1, n)
            i += 1 + n + 12
            fonts[k] = data[i + 2 + data[i]:i + 2 + data[i] + data[i + 1]].decode("latin-1")
            i += 2 + data[i] + data[i + 1]
        elif op == 242:
            length, code = number(i + 1, 4), number(i + 5, 4)
            packets[code] = data[i + 13:i + 13 + length]
            i += 13 + length
        else:
            packets[data[i + 1]] = data[i + 5:i + 5 + op]
            i += 5 + op
    result = {}
    for code, dvi in packets.items():
        f, j = min(fonts), 0
        while j < len(dvi) and code not in result:
            op = dvi[j]
            if op < 128:                                  # set_char
                result[code] = (fonts[f], op)
            elif 128 <= op <= 131 or 133 <= op <= 136:    # set1..4, put1..4
                n = op - 127 if op <= 131 else op - 132
                result[code] = (fonts[f], int.from_bytes(dvi[j + 1:j + 1 + n], "big"))
            elif 171 <= op <= 234:                        # fnt_num
                f, j = op - 171, j + 1
            elif 235 <= op <= 238:                        # fnt1..4
                n = op - 234
                f, j = int.from_bytes(dvi[j + 1:j + 1 + n], "big"), j + 1 + n
            elif 239 <= op <= 242:                        # xxx1..4
                n = op - 238
                j += 1 + n + int.from_bytes(dvi[j + 1:j + 1 + n], "big")
            else:                                         # rules, push, pop, moves
                j += 1 + DVI_PARAMETER_BYTES.get(op, 0)
    return result


def greek_text_reading(names):
    """Glyph names read as text fonts name them (Adobe's list): phi is φ and
    phi1 is ϕ there, the other way round from TeX's math fonts. The curled
    beta ϐ and the open phi ϕ, which Kerkis' ligatures put at the start of a
    word, are β and φ; letters with oxia are the same letters with tonos
    (Unicode's canonical forms: ή, not U+1F75)."""
    known = unicode_names()
    result = []
    for n in names:
        adobe = G2U.get(n or "")
        if n in UNICODE_OVERRIDES and adobe and len(adobe) == 1 and "\u0370" <= adobe <= "\u03ff" \
                and adobe != UNICODE_OVERRIDES[n]:
            n = char_name(adobe, known)
        text = glyph_unicode(n) if n else None
        if text and len(text) == 1:
            text = {"\u03d0": "\u03b2", "\u03d5": "\u03c6"}.get(text, unicodedata.normalize("NFC", text))
            if text != glyph_unicode(n):
                n = char_name(text, known)
        result.append(n)
    return result


def through_virtual_font(font, raw_slots):
    """Slots of a virtual font, each the name that raw_slots(raw font) (a
    table, or None where the raw font is unknown) gives the glyph it sets;
    None if it is no virtual font or sets no glyph of a known raw font."""
    glyphs = vf_first_glyphs(font)
    if not glyphs:
        return None
    tables = {raw: raw_slots(raw) for raw, _ in glyphs.values()}
    if not any(tables.values()):
        return None
    slots = [None] * 256
    for code, (raw, raw_code) in glyphs.items():
        table = tables[raw]
        if table and code < 256 and raw_code < len(table):
            slots[code] = table[raw_code]
    return slots


def vector_slots(font):
    """Slots of a font through its virtual font (if it is one) to the
    vector that the dvips map files give its raw fonts; None if unknown."""
    if font in MAP_ENCODINGS:
        return read_enc(MAP_ENCODINGS[font])
    return through_virtual_font(font, lambda raw: read_enc(MAP_ENCODINGS[raw]) if raw in MAP_ENCODINGS else None)


def add_grouped_encodings(ident, comment, fonts, slots_of):
    """One encoding for each distinct table slots_of(font) gives the fonts
    (None: the font is left out), named ident-1, ident-2 ... in the order of
    their fonts; comment(fonts) describes each."""
    groups = {}
    for font in fonts:
        slots = slots_of(font)
        if slots:
            groups.setdefault(tuple(slots), []).append(font)
    for i, (slots, fonts) in enumerate(sorted(groups.items(), key=lambda g: g[1])):
        add_encoding("%s-%d" % (ident, i + 1), comment(fonts), list(slots), fonts=fonts)


# Font families whose virtual fonts stand on raw fonts with vectors of their
# own, under coding schemes named after those vectors (Kerkis: KERKISEC,
# GPKERKIS; GFS Baskerville: GPGFSBASKERVILLE) that say nothing about the
# layout: each slot is read through the virtual font to the raw font's glyph
# and its name in the raw font's vector. One table for each distinct result.
MAP_ENCODINGS = dvips_map_encodings()
for family, enc, fd in (("Kerkis", "LGR", "lgrkfn.fd"), ("Kerkis", "T1", "t1mak.fd"), ("Kerkis", "OT1", "ot1mak.fd"),
                        ("GFS Baskerville", "LGR", "lgrgfsbaskerville.fd")):
    if not kpse(fd):
        continue

    def read_through(font):
        slots = vector_slots(font)
        return greek_text_reading(slots) if slots and enc == "LGR" else slots

    add_grouped_encodings("%s-%s" % (enc, family.replace(" ", "")),
                          lambda fonts: "%s %s (through the virtual fonts to the raw fonts' vectors)" % (family, enc),
                          fd_fonts(enc, [fd]), read_through)

# Lithuanian fonts (L7X of the lithuanian package) and Thai (fonts-tlwg):
# their coding schemes name the vectors they are built with.
for ident, vector, scheme, comment in (("L7X-lithuanian", "latin7x.enc", "EXTENDEDLATIN7ENCODING", "Lithuanian L7X"),
                                       ("LTH", "lthtlwg.enc", "LTHEncoding", "Thai (fonts-tlwg)")):
    if enc_path(vector):
        add_encoding(ident, comment + " (" + vector + ")", read_enc(vector), layouts=["=" + scheme])

# Armenian OT6.
if kpse("ot6enc.def"):
    add_encoding("OT6", "Armenian OT6", read_def("ot6enc.def", "OT6", read_dfu("ot6enc.dfu"), ASCII_FALLBACK),
                 fonts=fonts_in_directory("public/armenian"))


def afm_slots(font, renames=None, slots_below=128):
    """Slots of a font's AFM file; names without a Unicode text are tried as
    math commands (wasy, stmaryrd and txfonts name their glyphs so)."""
    slots = read_afm_encoding(font, slots_below)
    if not slots:
        return None
    known = unicode_names()
    result = []
    for n in slots:
        if n and renames and n in renames:
            n = renames[n]
        if n and glyph_unicode(n) is None:
            u = UNICODE_MATH.get(n)
            n = char_name(u, known) if u else None
        result.append(n)
    return result


def sty_slots(sty, font_pattern):
    """Slots of a symbol font from the package that declares its commands
    (\\DeclareMathSymbol{\\cmd}{class}{font}{"code}, also as txfonts writes it,
    \\re@DeclareMathSymbol; the small form of a \\DeclareMathDelimiter; or
    \\newcommand{\\cmd}{\\font\\char code}). A command \\alphaup that the
    math table lacks is read as its \\upalpha."""
    text = open(tex_path(sty), encoding="latin-1").read()
    known = unicode_names()
    slots = [None] * 256
    for m in re.finditer(r"\\(?:re@)?DeclareMath(?:Symbol|Delimiter)\{?\\(\w+)\s*\}?\s*\{?\\\w+\}?\s*\{?(\w+)\}?"
                         r"\s*\{?([\"'`]?\w+)\}?", text):
        command = m.group(1)
        if command not in UNICODE_MATH and command.endswith("up"):
            command = "up" + command[:-2]
        if re.fullmatch(font_pattern, m.group(2)) and command in UNICODE_MATH:
            slots[tex_number(m.group(3))] = char_name(UNICODE_MATH[command], known)
    for m in re.finditer(r"\\newcommand\{?\\(\w+)\}?\{\\(\w+)\\char\s*([\"'`]?\w+)\}", text):
        if re.fullmatch(font_pattern, m.group(2)) and m.group(1) in UNICODE_MATH:
            slots[tex_number(m.group(3))] = char_name(UNICODE_MATH[m.group(1)], known)
    return slots


# Symbol fonts whose AFM glyph names are mostly math command names.
TX_SYMBOL_FONTS = {"mia": "lettersA", "syc": "symbolsC", "exa": "largesymbolsA"}
for family, pattern, comment in (("wasy10", r"wasy(b|sl)?\d+", "wasy symbols"),
                                 ("stmary10", r"stmary\d+", "St Mary Road symbols"),
                                 ("cmtex10", r"cmtex\d+", "TeX extended ASCII (cmtex, the strings of woven WEB programs)"),
                                 ("logo10", r"logo(sl|bf|d)?\d+", "METAFONT logo letters"),
                                 ("txmia", r"txb?mia", "txfonts extra math letters"),
                                 ("txsyc", r"txb?syc", "txfonts extra symbols"),
                                 ("txexa", r"txb?exa", "txfonts extra large symbols"),
                                 ("pxmia", r"pxb?mia", "pxfonts extra math letters"),
                                 ("pxsyc", r"pxb?syc", "pxfonts extra symbols"),
                                 ("pxexa", r"pxb?exa", "pxfonts extra large symbols")):
    slots = afm_slots(family)
    if slots and family == "cmtex10":
        # Letters of strings, kept apart from the letters of text: webmac
        # quotes a string with the typewriter acute, which must not compose
        # with the string's first letter ('This', not Ťhis).
        slots = [n + ".tt" if n and re.fullmatch(r"[A-Za-z]", n) else n for n in slots]
    if slots and family[2:] in TX_SYMBOL_FONTS:
        # Glyphs whose AFM names no table reads, by the commands that
        # txfonts.sty (pxfonts.sty) declares for their slots.
        declared = sty_slots(family[:2] + "fonts.sty", TX_SYMBOL_FONTS[family[2:]])
        slots = [n or d for n, d in zip(slots, declared)]
    if slots:
        add_encoding(family, comment + " (glyph names of the font's AFM file)", slots,
                     fonts=fonts_matching(pattern) + [family])
# The Symbol font (Adobe's and URW's, upright and slanted: pifont's psy,
# mathptmx's slanted Greek), whose AFM names its glyphs with the glyph
# list's names.
symbol_slots = afm_slots("usyr", slots_below=256)
if symbol_slots:
    add_encoding("Symbol", "the Symbol font (glyph names of the font's AFM file)", symbol_slots,
                 fonts=fonts_matching(r"[pum]syro?"))


def eurosym_slots():
    """eurosym sets its official euro sign as one letter of its font
    (\\officialeuro: ... \\selectfont{}e); the bars of the drawn variants
    are pieces, and print nothing."""
    path = kpse("eurosym.sty")
    slots = [None] * 256
    if path:
        m = re.search(r"\\DeclareRobustCommand\\officialeuro\{.*\\selectfont\{\}(\w)\}", open(path).read())
        if m:
            slots[ord(m.group(1))] = "Euro"
    return slots


add_encoding("eurosym", "eurosym's euro sign", eurosym_slots(), fonts=fonts_matching(r"fey[bm][lor]10"))

# Picture fonts draw lines, circles and arrow heads (LaTeX's picture
# environment, xy-pic): an empty table, so that they print nothing without
# counting as fonts that lack an encoding.
add_encoding("picture", "picture fonts: line and circle pieces, xy-pic", [None] * 256,
             fonts=fonts_matching(r"(line|lcircle)w?10") + fonts_matching(r"xy[a-z]+\d*"))

# The LaTeX symbol font's AFM names its glyphs after dingbats; its slots are
# read from the commands latexsym.sty declares. ilasy8, the invisible lasy
# of slides, has the same characters in the same slots.
add_encoding("lasy", "LaTeX symbols (slots of the commands latexsym.sty declares)",
             sty_slots("latexsym.sty", "lasy"), fonts=fonts_matching(r"i?lasyb?\d+"))

for ident, fonts in cm_fonts_by_driver("/cmextra").items():
    add_fonts(ident, fonts)
# cminch (capitals and digits an inch high) generates with the title driver
# too, but names its coding scheme after what it has: "ASCII caps and digits".
add_fonts("OT1", fonts_matching(r"cminch"))


# --------------------------------------------------------------------------
# Dingbats and pictograms. Their AFM files name the glyphs a1 ... (Zapf
# Dingbats) or after the package's commands (marvosym), names that no glyph
# list reads; the texts come from tex4ht's font files (.htf: slot -> text)
# and, for marvosym, from hyperref's PDF-string names of its commands.


def htf_path(font):
    """The Unicode .htf file of a font in tex4ht's folder, or None."""
    tree = kpse_var("TEXMFDIST")
    folder = os.path.join(tree, "tex4ht", "ht-fonts", "unicode") if tree else None
    if not (folder and os.path.isdir(folder)):
        return None
    for root, _, files in sorted(os.walk(folder)):
        if font + ".htf" in files:
            return os.path.join(root, font + ".htf")
    return None


def read_htf(font):
    """Slot -> text of a tex4ht font file: its first line gives the first and
    last slot, each following line a slot's text between quotes, made of
    characters and &#x...; references. Slots without a text ('', '???') are
    left out."""
    path = htf_path(font)
    if not path:
        return None
    lines = open(path, encoding="latin-1").read().splitlines()
    first, last = (int(x) for x in lines[0].split()[1:3])
    result = {}
    for code, line in zip(range(first, last + 1), lines[1:]):
        m = re.match(r"'(.*?)' '", line)
        if not m or not m.group(1) or "?" in m.group(1):
            continue
        text = re.sub(r"&#x([0-9A-Fa-f]+);", lambda r: chr(int(r.group(1), 16)), m.group(1))
        if not any(0xE000 <= ord(c) <= 0xF8FF for c in text):
            result[code] = text
    return result


def dingbat_slots():
    """Zapf Dingbats: the AFM's slots, each with the text of the tex4ht file."""
    texts = read_htf("pzdr")
    afm = read_afm_encoding("pzdr", 256)
    if not (texts and afm):
        return None
    known = unicode_names()
    return [n if n == "space" else char_name(texts[c], known) if n and c in texts else None
            for c, n in enumerate(afm)]


def marvosym_slots():
    """marvosym: marvosym.sty gives each command its slot (\\newcommand\\Sun{\\mvchr{192}},
    and other names by \\let); hyperref's psdextra.def gives the commands'
    texts. Where it has none, the tex4ht file's text is taken if a word of
    the character's Unicode name and the command's name contain one another
    (EUR: EURO SIGN, HollowBox: BALLOT BOX); its other guesses (Pickup as
    CONJUNCTION) are left out, and such slots print nothing."""
    sty = kpse("marvosym.sty")
    if not sty:
        return None
    text = open(sty, encoding="latin-1").read()
    commands = {}
    for m in re.finditer(r"\\newcommand\\(\w+)\{\\mvchr\{(\d+)\}\}", text):
        commands.setdefault(int(m.group(2)), []).append(m.group(1))
    for m in re.finditer(r"\\let\\(\w+)\\(\w+)", text):
        for names in commands.values():
            if m.group(2) in names:
                names.append(m.group(1))
    pdf = read_pdf_string_commands()
    htf = read_htf("fmvr8x") or {}
    known = unicode_names()
    slots = [None] * 256
    for code, names in commands.items():
        u = next((pdf[n] for n in names if n in pdf), None)
        if u is None and code in htf and len(htf[code]) == 1:
            words = [w for w in unicodedata.name(htf[code], "").split() if len(w) > 2]
            if any(w.lower() in n.lower() or n.lower() in w.lower() for w in words for n in names):
                u = htf[code]
        if u:
            slots[code] = char_name(u, known)
    return slots


for ident, slots, fonts, comment in (
        ("dingbats", dingbat_slots(), fonts_matching(r"[pu]zdr"), "Zapf Dingbats (pzdr, uzdr)"),
        ("marvosym", marvosym_slots(), fonts_matching(r"umvs"), "marvosym (umvs)")):
    if slots and fonts:
        add_encoding(ident, comment, slots, fonts=fonts)


# --------------------------------------------------------------------------
# Fonts of one family each that carry no usable coding scheme, read from
# their METAFONT sources and the tables that come with them.
#
# Characters that no encoding so far has take pdfTeX's glyph name where it has
# one (Ddotbelow), as the encodings below name them.
G2U_NAMES = {}
for glyph, text in sorted(G2U.items()):
    if len(text) == 1:
        G2U_NAMES.setdefault(text, glyph)


def text_name(u, known):
    if len(u) != 1:
        return "_".join(text_name(c, known) for c in u)
    glyph = G2U_NAMES.get(u)
    return known.get(u) or (glyph if glyph and glyph_unicode(glyph) == u else None) or char_name(u, known)


# cmman (the variants that the TeX and METAFONT manuals set: the letters of
# the TeXbook's title, curled parentheses, a thorn, a beta, variant forms of
# g): tex4ht's table, except where the source's own character titles name a
# letter ("The letter o", "Variant letter g"): the table reads the o as O and
# has nothing for the g's.


def cmman_slots():
    texts = read_htf("cmman")
    path = kpse("cmman.mf")
    if not (texts and path):
        return None
    for m in re.finditer(r'cmchar "(?:The|Variant) letter (\w)";\s*(?:if serifs:\s*)?beginchar\("(.)"',
                         open(path, encoding="latin-1").read()):
        texts[ord(m.group(2))] = m.group(1)
    known = unicode_names()
    return [text_name(texts[c], known) if c in texts else None for c in range(256)]


CMMAN = cmman_slots()
if CMMAN:
    add_encoding("cmman", "cmman: Computer Modern variants of the TeX and METAFONT manuals", CMMAN,
                 fonts=fonts_matching(r"cmman"))

# Washington Romanized Indic (wnri: wnrir10, wnrib10, wnrii10, wnris10,
# wnrit10 ...; no coding scheme). The lower half is OT1, generated as
# Computer Modern's roman.mf and textit.mf generate it (their own drivers,
# romanskt and italcskt, follow those, with the same ligature levels); the
# upper half is the accented letters that wnindic.map, the fonts' slot map,
# names "underbar k", "macron acute underdot r", "plain eszett" ...: the
# letter with its marks, the marks above from the lowest up (the map names a
# macron under a breve "macron breve"). LaTeX's wnri.def is an input
# encoding that builds such letters from the lower half's accents (its
# slot numbers are input bytes, not these glyphs).
WNRI_MARKS = {"umlaut": "\u0308", "overdot": "\u0307", "hachek": "\u030c", "candrabindu": "\u0310",
              "underbar": "\u0331", "underdot": "\u0323", "underumlaut": "\u0324", "underbreve": "\u032e"}
WNRI_MARKS.update({accent: COMBINING[accent] for accent in ("acute", "grave", "macron", "breve", "cedilla", "tilde")})
# "plain" glyphs: the map's names for letters that are no accented letter.
# Its gamma, in the transliteration of Perso-Arabic ghain, is the Latin
# letter.
WNRI_PLAIN = {"aesc": "ae", "Aesc": "AE", "eszett": "germandbls", "rootsign": "radical",
              "gamma": "uni0263", "Gamma": "uni0194"}


def wnri_upper_slots():
    path = kpse("wnindic.map", "mf")
    if not path:
        return None
    known = unicode_names()
    slots = [None] * 256
    for m in re.finditer(r"^\s*\w+\.\w+\s*:=\s*(\d+)\s*;\s*%\s*([^:]+):", open(path, encoding="latin-1").read(),
                         re.M):
        *marks, letter = m.group(2).split()
        if marks == ["plain"] and letter in WNRI_PLAIN:
            u = glyph_unicode(WNRI_PLAIN[letter])
        elif len(letter) == 1 and marks and all(w in WNRI_MARKS for w in marks):
            u = unicodedata.normalize("NFC", letter + "".join(WNRI_MARKS[w] for w in marks))
        else:
            continue
        slots[int(m.group(1))] = text_name(u, known)
    return slots


WNRI_UPPER = wnri_upper_slots()
if WNRI_UPPER:
    for lower, fonts in sorted(cm_fonts_by_driver("/wnri", {"romanskt": "roman", "italcskt": "textit"}).items()):
        add_encoding("wnri-" + lower, "Washington Romanized Indic: %s below, wnindic.map's letters above" % lower,
                     ENCODINGS_BY_ID[lower][2][:128] + WNRI_UPPER[128:], fonts=fonts)

# euro-ce: euro signs (eurorm, eurobf, eurosl, euroit, eurobfsl, eurobfit:
# official, condensed and outlined forms; euroof; eurosp: drawn thick,
# thin, tall, mirrored ...) and the CE mark (cerm, cesl, ceit). Each font's
# METAFONT source, with the driver it inputs (euromac, cemac), draws each
# slot with draw_euro (a euro sign) or draw_CE (Bar 0: the mark's C, Bar 1:
# its E, set side by side). The CE mark has no character of its own; it is
# read as the two letters it is made of.


def euro_ce_slots(font):
    path = kpse(font + ".mf")
    if not path:
        return None
    source = open(path, encoding="latin-1").read()
    # (A font that sets Return:=1 takes the driver's macros only.)
    driver = re.search(r"(Return:=1;\s*)?\binput\s+(euromac|cemac)\b", source)
    if driver and not driver.group(1) and kpse(driver.group(2) + ".mf"):
        source += open(kpse(driver.group(2) + ".mf"), encoding="latin-1").read()
    slots = [None] * 256
    for m in re.finditer(r'beginchar\("(.)"[^;]*;\s*(?:Bar:=(\d);\s*)?draw_(euro|CE)\b', source):
        code = ord(m.group(1))
        if slots[code] is None:
            slots[code] = "Euro" if m.group(3) == "euro" else "CE"[int(m.group(2))]
    return slots if any(slots) else None


add_grouped_encodings("euro-ce", lambda fonts: "euro-ce: " + ", ".join(fonts),
                      fonts_in_directory("/euro-ce"), euro_ce_slots)

# Syriac in the Serto script (aramaic-serto: serto10, sertob10; no coding
# scheme). Its METAFONT sources title each glyph (sertochar "beth -
# initial b", "resh doubledotted - final", "peto.ho a invers"): a letter in
# one of its joining forms, two letters joined, a vowel sign, a mark or a
# punctuation sign. The letters' names are spelt as Unicode's where the
# font's West Syriac spelling differs (olaf: ALAPH); waw read "o" carries
# the vowel dot (rwaha) and the doubled dots of resh are the plural mark
# (seyame). Vowel signs in slots below 16 stand over the letter, those from
# 16 under it (the slots the package's preprocessor table gives them); the
# Chaldean vowel forms and the stretching strokes print nothing. The font is
# set right to left (serto.sty turns TeX--XeT on), as Hebrew is.
SERTO_SPELLINGS = {"olaf": "ALAPH", "iod": "YUDH", "kaf": "KAPH", "lamad": "LAMADH", "`e": "E", ".sade": "SADHE",
                   "qof": "QAPH", "resh": "RISH", "tau": "TAW", ".heth": "HETH", ".teth": "TETH"}
SERTO_VOWELS = {"peto.ho": "PTHAHA", "revo.so": "RBASA", ".hevo.so": "HBASA", "zeqopo": "ZQAPHA",
                "`e.so.so": "ESASA"}
SERTO_MARKS = {"sey=ame": "\u0308", "qu^s^soyo": "\u0741", "mvatlono (silent bar above)": "\u0747",
               "mvatlono (silent bar below)": "\u0748", "full stop": ".", "colon": ":"}


def syriac_letter(name):
    return unicodedata.lookup("SYRIAC LETTER " + SERTO_SPELLINGS.get(name, name.upper()))


def serto_glyph_text(code, title):
    m = re.fullmatch(r"(.+?) - (?:isolated|initial|medial|final)(?: (\S+))?.*", title)
    if m:
        words = m.group(1).split()
        if words[-1] == "doubledotted":
            return syriac_letter(words[0]) + "\u0308"
        text = "".join(syriac_letter(w) for w in words)
        return text + "\u073f" if m.group(2) == "o" and words == ["waw"] else text
    vowel = re.fullmatch(r"(\S+) [aeiou](?: invers)?", title)
    if vowel and vowel.group(1) in SERTO_VOWELS:
        return unicodedata.lookup("SYRIAC %s %s" % (SERTO_VOWELS[vowel.group(1)], "ABOVE" if code < 16 else "BELOW"))
    if title.startswith("end paragraph"):
        return "\u0700"
    return SERTO_MARKS.get(title) or SERTO_MARKS.get(title.split(" (")[0])


def sertochar_titles(text):
    """(code, title) of each glyph of aramaic-serto's METAFONT sources: the
    title of its sertochar line and the code of the beginchar after it."""
    for m in re.finditer(r'^sertochar "([^"]*)";\s*\n\s*beginchar\(([^,]+),', text, re.M):
        yield mf_char_code(m.group(2)), m.group(1).strip()


def serto_slots():
    sources = [kpse(f, "mf") for f in ("sertofont.mf", "syriacvowels.mf")]
    if not all(sources):
        return None
    text = "".join(open(p, encoding="latin-1").read() for p in sources)
    known = unicode_names()
    slots = [None] * 256
    for code, title in sertochar_titles(text):
        u = serto_glyph_text(code, title)
        if u and slots[code] is None:
            slots[code] = text_name(u, known)
    return slots


SERTO = serto_slots()
if SERTO:
    add_encoding("serto", "Syriac Serto (aramaic-serto: serto10, sertob10; the glyph titles of its METAFONT sources)",
                 SERTO, fonts=fonts_matching(r"serto(b)?10"))

# Syriac in the East Syriac (Madnhaya) script: aramaic-serto's assy and
# assyrb10 (no coding scheme). The letters' source, assyrfont.mf, titles
# each glyph after its beginchar ("The letter Bit", "The letter Allab
# start", "The letter not separate end Kap", "The letter Resh with siami
# and talghana", "The letter Tau Alap"); words for where a form stands
# (start, first, middle, end, separate, not) are dropped, so every joining
# form reads as its letter and a ligature as its letters in logical order.
# The letters' modern Assyrian names are spelt as Unicode's (Allab, Alap:
# ALAPH; Ghop, the q: QAPH); those that name a letter with a mark read as
# the letter and the mark the glyph draws: Vit, Khap and Gammal with dot the
# dot below (rukkakha), Chap and Jammal a tilde below (the final forms draw
# it above; they are the same letters). The glyphs' other marks: siami
# (seyame, the plural dots), talghana (the oblique line above), dots above
# and under. Three titles say otherwise than the glyph and are overridden:
# o repeats h's title but draws the oblique line over the he, p repeats
# P's title but draws a tilde under the pe, and z's "dot above" is drawn as
# a tilde. The tail that final forms add (|) and the stretching stroke (-)
# print nothing. The vowel signs come from syriacvowels.mf: the Serto ones
# read as for Serto; the Chaldean (East Syriac) dot forms, which this
# script uses, as Unicode's dotted vowels: zeqopo two dots (ZQAPHA DOTTED),
# revo.so two dots at an angle (zlama), .hevo.so one dot below (for i and,
# under waw, u) and the one dot above (o over waw) as rwaha. The package's
# preprocessor builds pthaha from the dot above and the dot below; it reads
# as those two dots.
ASSYR_LETTERS = {"allab": "ALAPH", "alap": "ALAPH", "bit": "BETH", "vit": "BETH\u0742", "gammal": "GAMAL",
                 "jammal": "GAMAL\u0330", "dallat": "DALATH", "hi": "HE", "vav": "WAW", "zen": "ZAIN",
                 "khet": "HETH", "dtet": "TETH", "ioot": "YUDH", "kap": "KAPH", "khap": "KAPH\u0742",
                 "chap": "KAPH\u0330", "lammad": "LAMADH", "mim": "MIM", "non": "NUN", "simkat": "SEMKATH",
                 "ee": "E", "pi": "PE", "cad": "SADHE", "ghop": "QAPH", "resh": "RISH", "shin": "SHIN",
                 "tau": "TAW"}
ASSYR_PLACES = {"start", "first", "middle", "end", "separate", "not"}
ASSYR_MARKS = {"with siami": "\u0308", "and talghana": "\u0747", "dot under": "\u0323", "dot up": "\u0307",
               "with dot above": "\u0307"}
ASSYR_DOTTED = {"hi": "\u0307", "gammal": "\u0742"}
ASSYR_OTHERS = {"Siami": "\u0308", "Non": unicodedata.lookup("SYRIAC LETTER NUN")}
ASSYR_EAST_VOWELS = {"zeqopo =a": "\u0735", "revo.so e": "\u0739", ".hevo.so i": "\u073c", "o": "\u073f"}
ASSYR_OVERRIDES = {"o": ("HE", "\u0747"), "p": ("PE", "\u0330"), "z": ("ZAIN", "\u0303")}


def assyr_letter(spelling):
    name = spelling.rstrip("\u0330\u0742")
    return unicodedata.lookup("SYRIAC LETTER " + name) + spelling[len(name):]


def assyr_glyph_text(char, title):
    if char in ASSYR_OVERRIDES:
        letter, mark = ASSYR_OVERRIDES[char]
        return assyr_letter(letter) + mark
    if not title.startswith("The letter "):
        return ASSYR_OTHERS.get(title)
    words = title[len("The letter "):].split()
    letters = []
    while words and (words[0].lower() in ASSYR_LETTERS or words[0] in ASSYR_PLACES):
        w = words.pop(0).lower()
        if w in ASSYR_LETTERS:
            letters.append(w)
    rest = " ".join(words)
    marks = ""
    if rest == "with dot" and letters[-1] in ASSYR_DOTTED:
        marks, rest = ASSYR_DOTTED[letters[-1]], ""
    for phrase, mark in ASSYR_MARKS.items():
        if phrase in rest:
            marks += mark
            rest = rest.replace(phrase, "").strip()
    if rest or not letters:
        return None
    return "".join(assyr_letter(ASSYR_LETTERS[w]) for w in letters) + marks


def assyr_slots():
    letters, vowels = kpse("assyrfont.mf", "mf"), kpse("syriacvowels.mf", "mf")
    if not (letters and vowels):
        return None
    known = unicode_names()
    slots = [None] * 256
    for m in re.finditer(r'^beginchar\("(.)",[^;]*;\s*"([^"]*)";', open(letters, encoding="latin-1").read(), re.M):
        u = assyr_glyph_text(m.group(1), m.group(2).strip())
        if u and slots[ord(m.group(1))] is None:
            slots[ord(m.group(1))] = text_name(u, known)
    for code, title in sertochar_titles(open(vowels, encoding="latin-1").read()):
        east = re.fullmatch(r"(.*?) \(chaldean.*", title)
        u = ASSYR_EAST_VOWELS.get(east.group(1)) if east else serto_glyph_text(code, title)
        if u and slots[code] is None:
            slots[code] = text_name(u, known)
    return slots


ASSYR = assyr_slots()
if ASSYR:
    add_encoding("assyr", "East Syriac (aramaic-serto: assy, assyrb10; the glyph titles of its METAFONT sources)",
                 ASSYR, fonts=fonts_matching(r"assy|assyrb10"))

# trsym's transformation symbols (trsy10, trsy12; no coding scheme): four
# slots, titled in trsy.mf (cmchar "horizontal transformation symbol", its
# inverse, and the vertical pair). Each is a bar between a circle drawn in
# outline (draw fullcircle ... shifted z1 or z2) and a filled dot (drawdot)
# at the other point; z1 lies before z2 (20x1=5x2=4w). The horizontal ones
# are the correspondence symbols: the open circle marks the original, the
# filled dot the image, which is how ORIGINAL OF (open circle left) and
# IMAGE OF (open circle right) are drawn. The vertical ones have no Unicode
# character and print nothing.
def trsym_slots():
    path = kpse("trsy.mf")
    if not path:
        return None
    known = unicode_names()
    slots = [None] * 256
    for m in re.finditer(r'cmchar "([^"]*)";\s*beginchar\((\d+),(.*?)endchar;', open(path, encoding="latin-1").read(),
                         re.S):
        hollow = re.search(r"draw fullcircle[^;]*shifted z([12]);", m.group(3))
        if m.group(1).startswith("horizontal ") and hollow:
            slots[int(m.group(2))] = text_name("\u22b6" if hollow.group(1) == "1" else "\u22b7", known)
    return slots


TRSYM = trsym_slots()
if TRSYM:
    add_encoding("trsym", "trsym's transformation symbols (trsy10, trsy12; the drawing in trsy.mf)", TRSYM,
                 fonts=fonts_matching(r"trsy\d+"))

# The genealogy symbols (cmextra's gen8, gen9, gen10), titled in their
# METAFONT source (gen.mf) "Cross (death symbol)", "Rings (marriage
# symbol)", "Leaf" ...: the word that names what a symbol stands for reads
# as the TS1 companion symbol of that name (its born is a star, *).
GENEALOGY_WORDS = {"death": "died", "marriage": "married", "birth": "born", "divorce": "divorced", "leaf": "leaf"}


def genealogy_slots():
    path = kpse("gen.mf")
    if not path:
        return None
    slots = [None] * 256
    for m in re.finditer(r'cmchar "([^"]*)";\s*beginchar\("(.)"', open(path, encoding="latin-1").read()):
        words = [GENEALOGY_WORDS[w] for w in re.findall(r"\w+", m.group(1).lower()) if w in GENEALOGY_WORDS]
        if words:
            slots[ord(m.group(2))] = words[0]
    return slots


GENEALOGY = genealogy_slots()
if GENEALOGY:
    add_encoding("genealogy", "genealogy symbols (gen8, gen9, gen10)", GENEALOGY, fonts=fonts_matching(r"gen\d+"))

# Fonts whose coding scheme says they have digits alone (Concrete's oldstyle
# digits, ccmic9): the digits in their ASCII slots.
add_encoding("numerals", "digits only (Concrete's oldstyle digits)",
             [n if n and "0" <= chr(c) <= "9" else None for c, n in enumerate(ASCII_FALLBACK)],
             layouts=["=NUMERALS ONLY"])

# Canadian Aboriginal syllabics (casyl: casyll10, Cree and Inuktitut). The
# METAFONT source draws each consonant's syllables as one shape turned four
# ways: beginsyll("p") titled "pa/po" and ended by endsyllao puts the first
# syllable at the consonant's code + 128 and the second at + 96 (endsyllei:
# + 32 and + 64; a title "k@" with endsyllxy: ka, ke, ki, ko at + 128, + 32,
# + 64, + 96); the other glyphs (finals, marks) are titled one by one. A
# title names the character as Unicode does ("pa": CANADIAN SYLLABICS PA,
# "Sayisi sh@": SAYISI SHE ..., "Woods Cree th": WOODS-CREE TH); the font's
# va (its "v") is Unicode's FA, its Athabaskan is Unicode's Athapascan, its
# "h" (two short strokes: Cree's final h) is FINAL DOUBLE SHORT VERTICAL
# STROKES and its "Chi" the CHI SIGN; a qualifier that Unicode does not name
# (Eskimo ra, Cree ra) leaves the plain syllable. Titles that name no
# character (the big circle, rh, x) print nothing. casyltex.sty sets a
# syllable's length mark after it and its w dot before or after it:
# conversion rules (below) make the long and the w
# syllables (paa, pwa, pwaa; West Cree's where the dot follows, as it does
# by default); the length mark alone prints nothing, the w dot alone is the
# final middle dot.
CASYL_SPELLINGS = {"ATHABASKAN": "ATHAPASCAN"}
CASYL_TITLES = {"h": "FINAL DOUBLE SHORT VERTICAL STROKES", "Chi": "CHI SIGN"}
CASYL_RULES = []   # (symbols, the symbol they make)
UNICODE_OVERRIDES["syllabics.length"] = ""


def syllabics_char(name):
    try:
        return unicodedata.lookup("CANADIAN SYLLABICS " + name.strip())
    except KeyError:
        return None


def casyl_char(title):
    """The character a title names, or None."""
    if title in CASYL_TITLES:
        return syllabics_char(CASYL_TITLES[title])
    words = [CASYL_SPELLINGS.get(w, re.sub(r"^V(?=[AEIO]?$)", "F", w)) for w in title.upper().split()]
    found = [c for c in map(syllabics_char, (" ".join(words), "-".join(words[:-1]) + " " + words[-1], words[-1])) if c]
    return found[0] if found else None


def casyl_slots():
    path = kpse("casyll10.mf")
    if not path:
        return None
    source = open(path, encoding="latin-1").read()
    texts = {}
    offsets = {"ao": (128, 96), "ei": (32, 64), "xy": (128, 32, 64, 96)}
    for m in re.finditer(r'beginsyll\s*\(\s*("."|\d+)\s*,[^;]*;\s*"([^"]*)";.*?endsyll(ao|ei|xy)', source, re.S):
        code = mf_char_code(m.group(1))
        *qualifier, last = m.group(2).split()
        syllables = [last.replace("@", v) for v in "aeio"] if "@" in last else last.split("/")
        for syllable, offset in zip(syllables, offsets[m.group(3)]):
            texts.setdefault(code + offset, casyl_char(" ".join(qualifier + [syllable])))
    for m in re.finditer(r'beginchar\s*\(\s*("."|oct"\d+"|\d+)\s*,[^;]*;\s*"([^"]*)";', source):
        code = mf_char_code(m.group(1))
        if m.group(2) == "The length mark":
            texts.setdefault(code, "length")
        elif m.group(2) == "The w mark":
            texts.setdefault(code, "\u1427")
        else:
            texts.setdefault(code, casyl_char(m.group(2)))
    known = unicode_names()
    slots = [None] * 256
    for code, u in texts.items():
        if u and code < 256:
            slots[code] = "syllabics.length" if u == "length" else text_name(u, known)
    # The long and the w syllables, where Unicode has them.
    w_dot = text_name("\u1427", known)
    for u in sorted(set(u for u in texts.values() if u and len(u) == 1 and u != "\u1427")):
        name = unicodedata.name(u)
        m = re.fullmatch(r"CANADIAN SYLLABICS ([A-Z]*?)([AEIO])", name)
        if not m:
            continue
        long_ = "%s%s%s" % (m.group(1), m.group(2), m.group(2))
        w = "%sW%s" % (m.group(1), m.group(2))
        syllable = text_name(u, known)
        # The dot after the syllable is West Cree's placement, before it
        # the eastern one; Unicode has both syllables.
        for target_names, patterns in (
                ([long_], [[syllable, "syllabics.length"]]),
                (["WEST-CREE " + w, w], [[syllable, w_dot]]),
                ([w], [[w_dot, syllable]]),
                (["WEST-CREE " + w + m.group(2), w + m.group(2)], [[syllable, "syllabics.length", w_dot]]),
                ([w + m.group(2)], [[w_dot, syllable, "syllabics.length"]])):
            found = [c for c in map(syllabics_char, target_names) if c]
            if found:
                CASYL_RULES.extend((p, text_name(found[0], known)) for p in patterns)
    return slots


CASYL = casyl_slots()
if CASYL:
    add_encoding("casyl", "Canadian syllabics (casyl: casyll10; the glyph titles of its METAFONT source)", CASYL,
                 fonts=fonts_matching(r"casyll10"))


# --------------------------------------------------------------------------
# cmcyr: Cyrillic letters for Computer Modern. Its fonts (cmcyr10, cmcb10,
# cmcss10 ..., cmcinch) have the KOI-7 layout: small letters at 64-95,
# capitals at 96-127, ё Ё № « » below. It is read from tex4ht's table of
# cmcbx (the other tables of the family are aliases of it, or differ only
# where tex4ht reads an italic letter as a symbol). Their coding scheme,
# "TeX text", is OT1's, so they go by name. Its virtual fonts merge them
# with Computer Modern in four eight-bit encodings (kcm*: KOI8-R, wcm*:
# CP1251, xcm*: CP866, ycm*: ISO 8859-5); each of their codes reads as the
# glyph it sets, in the layout of the raw font it sets it from.


RAW_FONT_SLOTS = {}   # the fonts slots_of_font has looked up


def slots_of_font(font):
    """The slots of a font given an encoding above: by name, else by its
    coding scheme; None if neither."""
    if font not in RAW_FONT_SLOTS:
        RAW_FONT_SLOTS[font] = font_slots_now(font)
    return RAW_FONT_SLOTS[font]


def font_slots_now(font):
    for entry in ENCODINGS:
        if font in entry[4]:
            return entry[2]
    scheme = (tfm_coding_scheme(font) or "").upper()
    for entry in ENCODINGS:
        if scheme and scheme in (x.upper() for x in entry[3]):
            return entry[2]
    return None


def add_cmcyr_encodings():
    texts = read_htf("cmcbx")
    if not texts:
        return
    known = unicode_names()
    add_encoding("cmcyr", "cmcyr's KOI-7 Cyrillic (cmcyr10, cmcb10, cmcss10 ...)",
                 [char_name(texts[c], known) if c in texts else None for c in range(256)],
                 fonts=fonts_matching(r"cmc(yr|b|bx|bxsl|bxti|csc|itt|sl|sltt|ss|ssbx|ssdc|ssi|ssq|ssqi|ti|tt|u|inch)\d*"))
    # One encoding for each set of slots the virtual fonts give (their raw
    # fonts differ: cmr, cmtt, cmmi ...).
    for prefix, name in (("k", "KOI8-R"), ("w", "CP1251"), ("x", "CP866"), ("y", "ISO 8859-5")):
        fonts = [f for f in fonts_in_directory("/cmcyr") if re.fullmatch(prefix + r"cm[a-z]+\d*", f)]
        add_grouped_encodings("cmcyr-" + name.replace(" ", "").lower(),
                              lambda group: "cmcyr's %s virtual fonts: %s" % (name, ", ".join(group)), fonts,
                              lambda font: through_virtual_font(font, slots_of_font))


add_cmcyr_encodings()


# --------------------------------------------------------------------------
# montex's Mongolian Cyrillic (LMC: kmr10, kmbx10, kmti10, kmtt10 ...). Each
# font is the Computer Modern font of the same name after its first two
# letters (kmr10: cmr10) with Cyrillic letters in place of the Latin ones,
# at the codes its METAFONT coding file mccoding.mf gives them (Cyrillic A
# on A, V on W, sha and the like above 127), so its coding scheme is the
# Latin font's ("TeX text" ...) and it goes by name. The letters' names are
# the LaTeX commands of the Cyrillic .dfu files; the font's HA that looks
# like h is Unicode's shha (as mccoding.mf calls it; lmcenc.def says HSHA),
# its tugrik signs (capital and small) are both U+20AE.
LMC_NAMES = {"CYRNo": "textnumero", "guillemotleft": "guillemotleft", "guillemotright": "guillemotright"}


def lmc_letters():
    path = kpse("mccoding.mf")
    if not path:
        return None
    known = unicode_names()
    letters = {}
    for name, code in re.findall(r"^(\w+)\s*:=\s*oct\"(\d+)\"", open(path, encoding="latin-1").read(), re.M):
        if name.startswith("guillemot"):
            letters[int(code, 8)] = name
        elif name.upper() == "CYR_TOGROG":
            letters[int(code, 8)] = char_name("\u20ae", known)
        else:
            u = CYR_DFU.get(LMC_NAMES.get(name, name))
            letters[int(code, 8)] = char_name(u, known) if u else None
    return letters


def lmc_slots(font, letters):
    base = slots_of_font("cm" + font[2:])
    if not base:
        return None
    slots = [None if n and len(n) == 1 and n.isalpha() else n for n in base[:128]] + [None] * 128
    for code, n in letters.items():
        slots[code] = n
    return slots


LMC_LETTERS = lmc_letters()
if LMC_LETTERS:
    add_grouped_encodings("LMC", lambda group: "montex's Mongolian Cyrillic (LMC): " + ", ".join(group),
                          [f for f in fonts_in_directory("/montex") if re.fullmatch(r"km[a-z]+\d*", f)],
                          lambda font: lmc_slots(font, LMC_LETTERS))


# --------------------------------------------------------------------------
# montex's Mongolian-script fonts: Classical Mongolian (LMO: bcg*), Manchu
# (LMA: bth*) and the Mongolian glyph container (LMX: bxg*); the Mongolian
# shapes that mls.sty's \bcg spells out in TeX macros (bicig*) and the
# vertical fonts get none (see add_montex_encodings). h
# fonts are horizontal, v fonts vertical (the same slots, the glyphs drawn
# turned). The ligature programs of LMO and LMA turn a transliteration into
# the shapes of the script, so the DVI file holds positional forms (an
# initial m, a medial tooth, a final tail ...), not the letters typed. Their
# coding schemes are shared by no other font, but the fonts go by name.
# Slots are named in the METAFONT code files: mbcodes.mf (common), then
# mocodes.mf, macodes.mf, mlscodes.mf or mxcodes.mf alone, a later
# assignment winning (MONG_A := 97; MONG_LEWER := MONG_L). lmoenc.def and
# lmaenc.def give many slots a command spelt as the Unicode name of a
# Mongolian character (\textmongoliansibee: MONGOLIAN SIBE LETTER E); every
# name of such a slot reads as that character (MONG_N, MONG_CEGTEISHUD and
# \textmongolianna at 110: NA). Another name reads as its letter after a
# position (EXEN, DERIBUN initial; DUND, VAR medial or variant; ADAG,
# SUULIIN, DUBEN final; HIGH, TERTIARY: l after a round letter), a ligature
# (LIGBA, MANJU_KHO) as its letters in order, with the keys of its own
# script (MONG_, MANJU_) first. LMX and the Mongolian names of LMA read
# with LMO's keys, the Manchu names of LMX with LMA's.
# Choices: 117 is both o and u in lmoenc.def: u, the later one. The
# front-vowel k of the Mongolian fonts (MONG_K, the "female g", and
# BAGANUM, its form before a consonant) reads as QA, as Unicode spells
# kele. The tail SUUL, drawn for a final a and a final e alike (and a
# Manchu final n), reads as a, as Manchu's DUBENA at that slot says. An
# initial d is drawn as t (MONG_T) and reads so, a final g as the final x
# (ADAGX: QA). The crown TITEM (MANJU_DERIBUNE at the same slot) starts a
# word alone for an initial e and before the other initial vowels: it
# reads as e, and the rules made here (MONTEX_RULES, written with the
# composition rules) drop it before a vowel.
# The atoms of the shape fonts (bicig*) would read as the letters whose
# shapes they are in LMO, so a word that \bcg spells in atoms (the two
# dotted teeth of a g) would read with other letters than were typed.
# The tails and hooks ORXIC, BIODOISUUL, BAGODOISUUL, the dots NCEG, GCEG,
# TITEMSTROKE, the boxed MSP ("Mongolian space") and ENV, and the emblem
# OM print nothing: they are pieces or pictures, not characters. The
# punctuation without a .def command reads as the mark it draws. (A page
# of vertical text, mls.sty's bicigpage, is set right to left with TeX--XeT
# on a turned page: its DVI file holds each column's glyphs in reverse,
# which is why the vertical fonts get no encoding.)
MONTEX_PIECES = {"TITEMSTROKE", "ORXIC", "BIODOISUUL", "BAGODOISUUL", "NCEG", "GCEG", "MSP", "BNDRY", "OM", "ENV"}
MONTEX_PUNCT = {"LT": "<", "GT": ">", "LGU": "\u00ab", "RGU": "\u00bb", "OPAREN": "(", "CPAREN": ")", "EXCLAMATION": "!",
                "QUESTION": "?", "QUESTEXCLAM": "\u2048", "EXCLAMQUEST": "\u2049"}
MONGOL_KEYS = {"MONG_SUUL": "\u1820", "MONG_NG": "\u1829", "MONG_K": "\u182c", "MONG_NUM": "\u182c", "MONG_BAGANUM": "\u182c"}


def montex_code_names(*files):
    """Slot -> names assigned to it (MONG_ and MANJU_ names, later
    assignments winning), in the order of their first assignment."""
    value = {}
    for f in files:
        path = kpse(f)
        if not path:
            return None
        for line in open(path, encoding="latin-1"):
            line = line.split("%", 1)[0]
            for name, v in re.findall(r"\b((?:MONG|MANJU)_\w+)\s*:=\s*(\w+)\s*;", line):
                if v.isdigit():
                    value[name] = int(v)
                elif v in value:
                    value[name] = value[v]
    slots = {}
    for name, code in value.items():
        slots.setdefault(code, []).append(name)
    return slots


def montex_def_chars(fname):
    """Slot -> character of the \\textmongolian... symbols of an encoding file."""
    path = tex_path(fname)
    if not path:
        return {}
    squashed = {}
    for c in range(0x1800, 0x18B0):
        n = unicodedata.name(chr(c), "")
        for drop in ("MONGOLIAN ", "LETTER ", "DIGIT "):
            n = n.replace(drop, "")
        squashed.setdefault(n.replace(" ", "").lower(), chr(c))
    chars = {}
    for cmd, code in re.findall(r"^\\DeclareTextSymbol\{\\textmongolian(\w+)\}\{\w+\}\{(\d+)\}",
                                open(path, encoding="latin-1").read(), re.M):
        if cmd in squashed:
            chars[int(code)] = squashed[cmd]
    return chars


def montex_keys(code_files, def_file, own_keys):
    """Name -> letter: every name of a slot that the encoding file gives a
    character (MONG_A, MONG_SHUD and \\textmongoliana at 97: A and SHUD read a)."""
    names = montex_code_names(*code_files)
    chars = montex_def_chars(def_file)
    if not names or not chars:
        return None
    keys = dict(own_keys)
    for code, ns in names.items():
        if code in chars:
            keys.update((n, chars[code]) for n in ns if n.split("_", 1)[1] not in set(MONTEX_PUNCT) | MONTEX_PIECES)
    return keys


def montex_slots(code_files, keys, read=None):
    """The slots of a layout; `read` (if given) gets each name's reading."""
    names = montex_code_names(*code_files)
    if not names or not keys:
        return None

    def spelt(prefix, rest, most):
        """The letters of a run of at most `most` keys, or None."""
        text = ""
        while rest and most:
            head = next((k for k in sorted(keys, key=lambda k: len(k.split("_", 1)[1]), reverse=True)
                         if k.startswith(prefix) and rest.startswith(k.split("_", 1)[1])), None)
            if head is None:
                return None
            text, rest, most = text + keys[head], rest[len(head.split("_", 1)[1]):], most - 1
        return None if rest else text

    def reading(n, own_script=True):
        """A name's letters, spelt with keys of its own script (MONG_,
        MANJU_), or of either when own_script is false."""
        prefix, body = n.split("_", 1)
        prefix = prefix + "_" if own_script else ""
        if body in MONTEX_PUNCT:
            return MONTEX_PUNCT[body]
        if n in keys:
            return keys[n]
        if body == "TITEM":
            return keys.get(prefix + "AE", keys.get(prefix + "E", keys.get("MANJU_E")))
        if body.startswith("LIG"):
            return spelt(prefix, body[3:], 2)
        m = re.fullmatch(r"(HIGH|TERTIARY)?(EXEN|DUND|ADAG|SUULIIN|DERIBUN|DUBEN|TIB|VAR)?([A-Z]+?)(VAR)?", body)
        return spelt(prefix, m.group(3), 3) if m else None

    known = unicode_names()
    slots = [None] * 256
    for code, ns in names.items():
        # A name that is a key comes first, then the others in their order;
        # the letters of the other script only when those of its own fail.
        ordered = sorted(ns, key=lambda n: n not in keys)
        readings = [r for r in [reading(n) for n in ordered] + [reading(n, False) for n in ordered] if r is not None]
        if code < 256 and readings and not {n.split("_", 1)[1] for n in ns} & MONTEX_PIECES:
            slots[code] = tuple(char_name(c, known) for c in readings[0])
            if read is not None:
                read.update((n, readings[0]) for n in ns)
    # A word starts with the crown, alone for an initial e, before the
    # vowel otherwise; the ligature programs set it only there, so the crown
    # and a vowel are that vowel. (The rules start with the crown, not with
    # the space before it, which would hold every word space of every text
    # back until the next glyph.)
    # The crown is a symbol of its own (e.crown), so that no other e before
    # a vowel is dropped; alone it prints as e.
    codes_named = lambda n: [c for c, ns in sorted(names.items())
                             if n in (x.split("_", 1)[1] for x in ns) and c < 256 and slots[c]]
    first = lambda n: next((slots[c] for c in codes_named(n)), None)
    crowns = [c for c in codes_named("TITEM") if len(slots[c]) == 1]
    for c in crowns:
        slots[c] = (slots[c][0] + ".crown",)
    crown = slots[crowns[0]] if crowns else None
    vowels = {first(n) for n in ("A", "AE", "E", "I", "O", "U", "UU")} - {None, crown} if crown else set()
    for v in sorted(v for v in vowels if len(v) == 1):
        if ([crown[0], v[0]], [v[0]]) not in MONTEX_RULES:
            MONTEX_RULES.append(([crown[0], v[0]], [v[0]]))
    return slots


# The forms of mlscodes.mf after a round letter (its comments: "a after
# rounded", "B", "P" ...) read as the letters they are forms of.
MONGOL_SECOND_FORMS = {"SECONDARYSHUD": "SHUD", "SECONDARYGEDES": "GEDES", "SECONDARYCEGTEISHUD": "CEGTEISHUD",
                       "SECONDARYNUM": "NUM", "SECNUMTGEDES": "NUMTAIGEDES", "SECNUMTDELBENQ": "NUMTDELBENQIX",
                       "SECSERTENQIXT": "SERTENQIXTNUM", "SECERWEELJIN": "ERWEELJINSHILBE", "SECONDARYQAGT": "QAGT",
                       "SECONDARYEWERTQAGT": "EWERTQAGT"}


def add_montex_encodings():
    mongol, manchu = {}, {}
    mongol_letters = montex_keys(("mbcodes.mf", "mocodes.mf"), "lmoenc.def", MONGOL_KEYS)
    manchu_letters = montex_keys(("mbcodes.mf", "macodes.mf"), "lmaenc.def", {})
    lmo = montex_slots(("mbcodes.mf", "mocodes.mf"), mongol_letters, mongol)
    lma = montex_slots(("mbcodes.mf", "macodes.mf"), manchu_letters, manchu)
    if not lmo or not lma:
        return
    # The shape layouts read their names as the layouts with a ligature
    # program do (MONG_EXENM: the initial m of LMO); the glyph container
    # holds the glyphs of both: its MONG_ names read as Mongolian letters,
    # its MANJU_ names as Manchu ones.
    mongol.update(("MONG_" + n, mongol["MONG_" + base]) for n, base in MONGOL_SECOND_FORMS.items())
    mongol.update(mongol_letters)
    manchu.update(manchu_letters)
    container = dict([kv for kv in mongol.items() if kv[0].startswith("MONG_")]
                     + [kv for kv in manchu.items() if kv[0].startswith("MANJU_")])
    # Only the horizontal fonts: the vertical ones (bcgv*, bthv*, bxgv*,
    # bicigv*) set their columns as right-to-left lines, so their text would
    # come out reversed, and the shapes that \bcg spells out in pieces
    # (bicig*) read as other letters (its e as w). Those fonts keep no
    # encoding, which -v reports, rather than give wrong text.
    for ident, title, slots, pattern in (
            ("LMO", "Classical Mongolian, slot names of mbcodes.mf and mocodes.mf", lmo, r"bcgh[sw][bm]"),
            ("LMX", "Mongolian glyph container, slot names of mxcodes.mf",
             montex_slots(("mxcodes.mf",), container), r"bxgh[sw][bm]"),
            ("LMA", "Manchu, slot names of mbcodes.mf and macodes.mf", lma, r"bthh[sw][bm]")):
        if slots:
            add_encoding(ident, "montex's %s (%s)" % (title, ident), slots, fonts=fonts_matching(pattern))


MONTEX_RULES = []
add_montex_encodings()


# --------------------------------------------------------------------------
# Ethiopic (ethiop): the syllables stand in slots of two fonts, etha* and
# ethb* (their coding scheme is the one of cmcsc, so they are known by name).
# The package's Omega virtual font etho10.ovp (scheme Unicode) maps each
# character to a slot of one of them (MAPFONT 0: etha, 1: ethb); read
# backwards, it gives each slot its character (the first one that maps
# there).


def ethiopic_slots():
    path = kpse("etho10.ovp", "ovp")
    if not path:
        return None
    text = open(path, encoding="latin-1").read()
    known = unicode_names()
    slots = ([None] * 256, [None] * 256)
    radix = {"D": 10, "H": 16, "O": 8}
    for block in re.split(r"\n\(CHARACTER ", text)[1:]:
        m = re.match(r"([DHOC]) (\S+)", block)
        if not m:
            continue
        u = ord(m.group(2)) if m.group(1) == "C" else int(m.group(2), radix[m.group(1)])
        selected = re.search(r"\(SELECTFONT D (\d+)\)", block)
        font = int(selected.group(1)) if selected else 0
        chars = re.findall(r"\(SETCHAR ([DHOC]) (\S+?)\)", block)
        if font > 1 or len(chars) != 1 or 0xE000 <= u <= 0xF8FF or u <= 32:
            continue
        base, value = chars[0]
        code = ord(value) if base == "C" else int(value, radix[base])
        if code < 256 and slots[font][code] is None:
            slots[font][code] = char_name(chr(u), known)
    return slots


ETHIOPIC = ethiopic_slots()
if ETHIOPIC:
    for half, letter in ((0, "a"), (1, "b")):
        fonts = fonts_matching(r"eth%s(b|s|sb|tt)?\d+" % letter)
        if fonts:
            add_encoding("ethiopic-" + letter, "Ethiopic (ethiop's eth%s fonts, by its Omega virtual font)" % letter,
                         ETHIOPIC[half], fonts=fonts)


# --------------------------------------------------------------------------
# Ibycus Greek (ibygrk's fibr84, fibo84, fibb84; coding scheme "IBYCUS4
# /BASED ON TLG/"): tex4ht's table of fibr, but where the glyphs say
# otherwise (seen typeset): the epsilon and theta of this text font are the
# letters ε and θ, not their mathematical italic forms (U+1D716, U+1D703),
# and its kappa is κ, not the kappa symbol ϰ; Y is the capital Ψ (not a
# Gurmukhi letter); the digits are digits alone (not followed by an
# apostrophe); | and the glyphs of no width at 248-250 are the iota
# subscript set under the letter before it (U+0345, not a vertical line
# below, nor ι); letters with oxia are the same letters with tonos.
# Mathpple's math italic (eurmo10, eurbo10: coding scheme "UNSPECIFIED") is
# OML, as tex4ht reads it too.
IBYCUS_GLYPHS = {ord("Y"): "\u03a8", ord("|"): "\u0345", ord("k"): "\u03ba",
                 0o370: "\u0345", 0o371: "\u0345", 0o372: "\u0345"}
IBYCUS_GLYPHS.update({ord(d): d for d in "0123456789"})


def ibycus_slots():
    texts = read_htf("fibr")
    if not texts:
        return None
    texts.update(IBYCUS_GLYPHS)
    known = unicode_names()
    math = {"\U0001D716": "\u03b5", "\U0001D703": "\u03b8"}
    # Letters with oxia read as the same letters with tonos, their
    # canonical forms, as for LGR.
    text = lambda c: unicodedata.normalize("NFC", "".join(math.get(ch, ch) for ch in texts[c]))
    return [char_name(text(c), known) if c in texts else None for c in range(256)]


IBYCUS = ibycus_slots()
if IBYCUS:
    add_encoding("ibycus", "Ibycus Greek (ibygrk: fibr84, fibo84, fibb84)", IBYCUS, layouts=["fibr84"],
                 fonts=fonts_matching(r"fib[rob]84\d?"))
add_fonts("OML", fonts_matching(r"eur[mb]o10"))


# --------------------------------------------------------------------------
# Coptic (cbcoptic: copto, and copti, its slanted form; known by name). The
# METAFONT source copto.mf names each slot
# after its glyph, the next line after beginchar: Bohairic letter names
# spelt in Italian ("Dalda", "Scima", "djandja"), capitalised for the
# capitals; the font's ligatures build the letters that have no key of
# their own (k s: exi, p 1: phi, h j: khei, t j: ti). Names that are
# Unicode's (COPTIC SMALL LETTER DALDA) are taken as they are; the others are
# spelt Unicode's way by COPTIC_SPELLING. J, named "Hei", is the capital of
# j, "khei" (the ligature H j sets it). The "hori akhmimica" (set by h 2) is
# Unicode's Akhmimic khei, the hori with a tail. Letters with a diaeresis or
# the grave of Bohairic (the jinkim) are the letter and the combining mark;
# the accent glyphs alone compose with the letter after them (see the
# conversion rules). COPTIC_SIGNS reads the other names: the "Crux" is the
# staurogram (⳨), the small cross is a dagger (†), the "very short dash"
# that coptic.sty's \0 sets on both sides of a line break is a hyphen
# (U+2010), the slanted "equal" that its \+ sets between words is the
# double oblique hyphen (⸗), the "litera omissa" is a dot on the baseline.
# The two triangles of three dots (\trepun, \trepund) point left and right,
# which no Unicode character does: they print nothing, as do the invisible
# glyphs the ligatures end on ("s", "S", "1").
COPTIC_SPELLING = {"alpha": "ALFA", "ei": "EIE", "zida": "ZATA", "hida": "HATE", "thida": "THETHE",
                   "kabba": "KAPA", "exi": "KSI", "omicron": "O", "dau": "TAU", "ue": "UA", "phi": "FI",
                   "chi": "KHI", "epsi": "PSI", "omega": "OOU", "schei": "SHEI", "hei": "KHEI",
                   "djandja": "GANGIA", "scima": "SHIMA", "ti": "DEI", "hori akhmimica": "AKHMIMIC KHEI"}
COPTIC_MARKS = {"diaeresis": "\u0308", "grave": "\u0300"}
COPTIC_SIGNS = {"crux": "\u2ce8", "crucicula": "\u2020", "hyphen": "-", "very short dash": "\u2010",
                "equal": "\u2e17", "litera omissa": ".", "quadra aperta": "[", "quadra clausa": "]",
                "grave accent": "`", "diaeresis accent": "\u00a8", "macron accent": "\u00af",
                "tre punti verso sinistra": "", "tre punti verso destra": "", "s": "", "S": "", "1": ""}


def coptic_text(name):
    """Unicode text of a slot name of copto.mf; None if unknown."""
    if name in COPTIC_SIGNS or name.lower() in COPTIC_SIGNS:
        return COPTIC_SIGNS.get(name, COPTIC_SIGNS.get(name.lower()))
    words = name.split()
    mark = COPTIC_MARKS.get(words[-1]) if len(words) > 1 else None
    letter = " ".join(words[:-1]) if mark else name
    case = "CAPITAL" if letter[0].isupper() else "SMALL"
    try:
        base = unicodedata.lookup("COPTIC %s LETTER %s" % (case, COPTIC_SPELLING.get(letter.lower(), letter.upper())))
    except KeyError:
        return None
    return base + (mark or "")


def coptic_slots():
    path = kpse("copto.mf")
    if not path:
        return None
    source = open(path, encoding="latin-1").read()
    named = r'beginchar\s*\(([^,]+),[^\n]*\n?%s\s*"([^"]+)"'
    # The small cross (86) has its name only in the comment over an older
    # drawing of it.
    in_comments = {mf_char_code(m.group(1)): m.group(2) for m in re.finditer("^%\\s*" + named % "%", source, re.M)}
    known = unicode_names()
    slots = [None] * 256
    for m in re.finditer(r"^beginchar\s*\(([^,]+),", source, re.M):
        code = mf_char_code(m.group(1))
        name = re.match(named % "", source[m.start():])
        name = name.group(2) if name else in_comments.get(code)
        text = coptic_text(name) if name else None
        if code is None or text is None:
            sys.exit("copto.mf: cannot read %s" % m.group(0))
        # (A letter with a mark is two symbols, the letter and the mark.)
        slots[code] = tuple(char_name(c, known) for c in text) if len(text) > 1 else \
            char_name(text, known) if text else None
    return slots


def coptic_accent_rules():
    """(accent, letter, combining mark) for each letter of the Coptic table:
    coptic.sty's \\" and \\' set the diaeresis and the grave over a letter
    (TeX's accent: the accent's glyph first); they make the letter, then
    the mark."""
    known = unicode_names()
    rules = []
    for accent, mark in (("\u00a8", "\u0308"), ("`", "\u0300"), ("\u00af", "\u0304")):
        for n in sorted(set(n for n in COPTIC if isinstance(n, str))):
            text = glyph_unicode(n) or ""
            if len(text) == 1 and unicodedata.category(text) in ("Ll", "Lu"):
                rules.append((char_name(accent, known), n, char_name(mark, known)))
    return rules


COPTIC = coptic_slots()
COPTIC_ACCENT_RULES = []   # (accent, letter, combining mark)
if COPTIC:
    add_encoding("coptic", "Coptic (cbcoptic: copto, copti; slot names of copto.mf)", COPTIC,
                 fonts=fonts_matching(r"copt[io]"))
    COPTIC_ACCENT_RULES = coptic_accent_rules()


# --------------------------------------------------------------------------
# Haralambous' Greek fonts (yannisgr: rgrrg10, rgrbf10, rgrsl10, rgrti10;
# the monotonic mrgr*; the small capitals rgrsc10; coding scheme UNSPECIFIED
# or none, so known by name). Their layout is their own, not LGR's: θ is j, χ is q, the final
# sigma c, the letters with breathings and accents stand in slots 1-38 and
# 91-127, and ; is the ano teleia, ? the question mark. Each font's METAFONT
# file generates with a driver (rgreek, m_greek, greekcsc) that reads the
# character files; each character there is described in English before it
# is drawn (cmchar "Lowercase alpha with rough breathing and acute"), and
# the descriptions are read as Unicode names. Accents typed before a small
# letter are ligatures of it (the font's ligature table); before a capital
# they stay glyphs of their own, which the LGR rules compose with the
# capital; the iota subscript is a glyph after its vowel, composed with it
# as for Ibycus. The monotonic drivers (gen_m_acc, m_accent) draw no
# breathings, and every accent as the tonos, whatever the description says.
# In rgrsc, greekcsc reads the capitals again with code_offset to put them
# in the small letters' slots: those are small capitals (read as small
# letters), with the final sigma at c as in the other fonts; its other
# glyphs: the yin-yang ("Tao", ☯), qoppa (Ϙ ϙ, archaic koppa; its "variation"
# is the numeral koppa ϟ), sampi, digamma, the upper and lower numeral signs
# (ʹ ͵); the "inverse iota with circumflex" has no reading and prints nothing.


def mf_cmchars(fname, offset_capitals=False):
    """Code -> cmchar description of a METAFONT file's characters: the
    beginchar (or beginarithchar) that follows each cmchar. code_offset
    moves the capitals to the small letters' codes."""
    path = kpse(fname + ".mf")
    chars = {}
    if not path:
        return chars
    # (Comments go; a % between quotes stays.)
    source = "\n".join(re.sub(r'^((?:[^"%]|"[^"]*")*)%.*', r"\1", line) for line in open(path, encoding="latin-1"))
    for part in re.split(r"\bcmchar\s*", source)[1:]:
        m = re.match(r'"([^"]*)"\s*;.*?\bbegin(?:arith)?char\s*\(\s*("[^"]*"|oct\s*"[0-7]+"|\d+)', part, re.S)
        code = mf_char_code(m.group(2)) if m else None
        if code is not None:
            desc = m.group(1).strip()
            if offset_capitals and ord("A") <= code <= ord("Z"):
                code += ord("a") - ord("A")
                desc = re.sub(r"^Uppercase", "Small capital", desc)
            chars[code] = desc
    return chars


def mf_driver_chars(font):
    """Code -> description of each character of a font whose METAFONT file
    sets `italics` and generates with a driver file that reads its
    character files with readfrom (in one branch of `if italics:`), as
    yannisgr's do; after code_offset:=ASCII"a"-ASCII"A" the capitals it reads
    are the small capitals."""
    path = kpse(font + ".mf")
    if not path:
        return None
    source = open(path, encoding="latin-1").read()
    driver = re.search(r"^\s*generate\s+(\w+)", source, re.M)
    italics = re.findall(r"^\s*italics\s*:=\s*(true|false)", source, re.M)
    driver_path = kpse(driver.group(1) + ".mf") if driver else None
    if not (driver_path and italics):
        return None
    italic = italics[-1] == "true"
    chars, branch, offset = {}, None, False
    text = "\n".join(line.split("%", 1)[0] for line in open(driver_path, encoding="latin-1"))
    for m in re.finditer(r'(if\s+italics\s*:)|(else\s*:)|(\bfi\b)|readfrom\s*\(\s*"(\w+)"\s*\)|(code_offset\s*:=)', text):
        if m.group(1):
            branch = italic
        elif m.group(2):
            branch = not italic if branch is not None else None
        elif m.group(3):
            branch = None
        elif m.group(5):
            offset = True
        elif branch is not False:
            chars.update(mf_cmchars(m.group(4), offset))
    return chars


# The descriptions' words for the marks, as combining characters.
GREEK_MARK_WORDS = {"rough breathing": "\u0314", "smooth breathing": "\u0313", "acute": "\u0301", "grave": "\u0300",
                    "circumflex": "\u0342", "diaeresis": "\u0308", "iota subscript": "\u0345",
                    "breve": "\u0306", "macron": "\u0304"}
# Letter names that Unicode spells otherwise.
GREEK_LETTER_SPELLING = {"lambda": "LAMDA", "sanpi": "SAMPI", "qoppa": "ARCHAIC KOPPA", "qappa": "ARCHAIC KOPPA"}
# The descriptions of signs.
GREEK_SIGN_WORDS = {"open quotes": "\u00ab", "close quotes": "\u00bb", "exclamation point": "!",
                    "per cent sign": "%", "apostrophe": "\u2019", "left parenthesis": "(",
                    "right parenthesis": ")", "asterisk": "*", "plus sign": "+", "comma": ",", "period": ".",
                    "virgule": "/", "colon": ":", "'anw tele'ia": "\u0387", "question mark": ";",
                    "equals sign": "=", "hyphen": "-", "en dash": "\u2013", "tao": "\u262f",
                    "upper numeric stroke": "\u0374", "under numeric stroke": "\u0375",
                    "grave accent": "\u1fef", "variation of lowercase qoppa": "\u03df"}
# Spacing forms of the Greek marks, as LGR names them first.
GREEK_SPACING = [0x0384, 0x0385, 0x00A8, 0x02D8, 0x00AF, 0x1FBF] + list(range(0x1FC0, 0x1FFF))


def greek_description_text(desc, monotonic):
    """Unicode text of a yannisgr description: "Lowercase alpha with rough
    breathing and acute" is ἅ; a mark alone ("Rough breathing with acute")
    is its spacing form (῞), the iota subscript the combining one, which goes
    with the vowel before it. None if it is none of these."""
    d = re.sub(r"\s*\(in our days.*?\)|\s*version [\d.]+|\s*\(.*?\)$", "", desc.lower()).strip()
    d = re.sub(r"^(the letter |slanted |italic |boldface )", "", d)
    if d in GREEK_SIGN_WORDS:
        return GREEK_SIGN_WORDS[d]
    d = re.sub(r"^variation of ", "", d)
    if d in GREEK_SIGN_WORDS:
        return GREEK_SIGN_WORDS[d]
    m = re.fullmatch(r"(?:the )?numeral (\d)|italic numeral (\d)", d)
    if m:
        return m.group(1) or m.group(2)
    m = re.fullmatch(r"(final |initial and medial )?(lowercase|uppercase|small capital) (\w+)(?: with (.+))?", d)
    marks_text = m.group(4) if m else re.sub(r" accent$| \(bar\) accent$", "", d)
    marks = []
    for part in re.split(r" and | with ", marks_text) if marks_text else []:
        if part not in GREEK_MARK_WORDS:
            return None
        marks.append(GREEK_MARK_WORDS[part])
    if monotonic:
        # The monotonic fonts draw no breathings, and every accent as the tonos.
        marks = ["\u0301" if c in "\u0301\u0342\u0300" else c for c in marks if c not in "\u0313\u0314\u0345"]
        if len(marks) > 1 and "\u0301" in marks and "\u0308" not in marks:
            marks = ["\u0301"]
    marks = "".join(marks)
    if not m:
        if marks == "\u0345":
            return marks
        if not marks:
            return ""
        spacing = [chr(c) for c in GREEK_SPACING if unicodedata.normalize("NFKD", chr(c)) == " " + marks]
        return spacing[0] if spacing else None
    case = "CAPITAL" if m.group(2) == "uppercase" else "SMALL"
    name = "FINAL SIGMA" if m.group(1) == "final " else GREEK_LETTER_SPELLING.get(m.group(3), m.group(3).upper())
    for prefix in ("GREEK %s LETTER " % case, "GREEK LETTER "):
        try:
            letter = unicodedata.lookup(prefix + name)
        except KeyError:
            continue
        if prefix == "GREEK LETTER ":
            letter = letter.lower() if case == "SMALL" else letter
        return unicodedata.normalize("NFC", letter + marks)
    return None


def yannis_slots(font):
    chars = mf_driver_chars(font)
    if not chars:
        return None
    monotonic = font.startswith("m")
    known = unicode_names()
    slots = [None] * 256
    for code, desc in chars.items():
        text = greek_description_text(desc, monotonic)
        # The small capitals' c stands where the other fonts of the family
        # have the final sigma, its key.
        if code == ord("c") and text == "\u03c3":
            text = "\u03c2"
        if text:
            slots[code] = char_name(text, known)
    return slots

YANNIS_FONTS = fonts_matching(r"m?rgr(rg|bf|sc|sl|ti)\d+")
add_grouped_encodings("yannisgr", lambda group: "Haralambous' Greek (yannisgr: %s)" % ", ".join(group),
                      YANNIS_FONTS, yannis_slots)


# --------------------------------------------------------------------------
# The cbfonts' metrical signs (gmtr*: teubner's \metricsfont; no coding
# scheme, so known by name), read from the descriptions that
# cbmetre.mf gives its characters. Those with a Unicode reading: the quotes,
# the brackets of the critical editions (the half brackets of teubner's
# \lmqi ... \rmqs, the angle brackets of its \ladd), the crux (†), the
# fermata (corona) and the fermata below (corona inversa); the metrical
# signs: the breve ⏑ (\brevis), two joined breves ⏖ (\bbrevis), a breve
# under a bar ⏒ (\barbrevis, and \ubrevislonga, the same drawn lower), over
# one ⏓ (\ubarbrevis), two under one ⏔ (\barbbrevis), over one ⏕
# (\ubarbbrevis); the longum (\longa) is the en dash, the anceps (\X) the
# multiplication sign, and with a bar over it the sign and a combining
# macron; the coins Unicode has (drachma, denarius and the year sign, \etos).
# The rest print nothing: marks that teubner sets under or over a letter
# (ring, dot, apexes, Latin circumflex), the catalexis and hypercatalexis
# signs, the synapheia, the Aeolic bases (two to four circles), the anceps
# under two breves, the split "apicata" sign, the half obol, quarter obol
# and stater, the hiatus H and the end-of-poem sign, and the two zeugma
# strokes: Unicode has no character for them.
METRICAL_TEXTS = {
    "english opening quotes": "\u201c", "english closing quotes": "\u201d", "german opening comma": "\u201a",
    "reversed comma": "\u2e41", "german closing comma": "\u2018", "german opening quotes": "\u201e",
    "corona": "\U0001d110", "corona inversa": "\U0001d111", "longa": "\u2013", "brevis": "\u23d1",
    "dupla brevis": "\u23d6", "brevis sublineata": "\u23d3", "longa dupla brevis": "\u23d5",
    "longa sublineata breve": "\u23d2", "brevis superlineata": "\u23d2",
    "dupla brevis superlineata": "\u23d4", "anceps": "\u00d7", "anceps superlineata": "\u00d7\u0304",
    "uncinata aperta": "\u27e8", "uncinata clausa": "\u27e9", "quadra aperta": "[", "quadra clausa": "]",
    "media quadra aperta inferior": "\u2e24", "media quadra aperta superior": "\u2e22",
    "media quadra clausa inferior": "\u2e25", "media quadra clausa superior": "\u2e23",
    "left parenthesis": "(", "right parenthesis": ")", "crux": "\u2020",
    "dracma": "\U0001017b", "denarius": "\U00010196", "etos": "\U00010179"}


def metrical_slots():
    chars = mf_cmchars("cbmetre")
    if not chars:
        return None
    known = unicode_names()
    slots = [None] * 256
    for code, desc in chars.items():
        text = METRICAL_TEXTS.get(desc.lower())
        if text:
            slots[code] = tuple(char_name(c, known) for c in text) if len(text) > 1 else char_name(text, known)
    return slots


METRICAL = metrical_slots()
if METRICAL:
    add_encoding("gmtr", "The cbfonts' metrical signs (gmtr*: teubner's \\metricsfont)", METRICAL,
                 fonts=fonts_matching(r"gmtr\d+"))


# --------------------------------------------------------------------------
# Hebrew (cjhebrew): virtual fonts (cjhbltx, cjhblsm; scheme CJHEBREW) whose
# slots are the transliteration's ASCII letters, over raw fonts (used by
# these alone) with the vector cjhebltx.enc. Its glyph names are the Adobe
# list's (alef, betdagesh) or spelt after them (kaffinal, nunqamats).


def read_adobe_glyph_list():
    """Glyph name -> text of the Adobe glyph list (glyphlist.txt), which has
    the Hebrew names glyphtounicode.tex lacks (finalkaf, maqafhebrew ...)."""
    path = kpse("glyphlist.txt")
    table = {}
    if path:
        for line in open(path, encoding="latin-1"):
            m = re.fullmatch(r"(\w+);([0-9A-F ]+)", line.strip())
            if m:
                table[m.group(1)] = "".join(chr(int(h, 16)) for h in m.group(2).split())
    return table


def is_hebrew(text):
    return bool(text) and all("\u0590" <= c <= "\u05ff" or "\ufb1d" <= c <= "\ufb4f" for c in text)


def hebrew_glyph_text(n, agl, htf):
    """Text of a cjhebrew glyph name: the name itself, with the Adobe list's
    suffix (maqaf: maqafhebrew), with "final" first (kaffinaldagesh:
    finalkafdagesh), without a variant number (sheva2), or split into a
    letter and its points (nunqamats: nun, qamats); failing those, the text
    that tex4ht's file gives the glyph (qibuts, alefmapiq), if it is Hebrew.
    Glyphs with an empty bounding box (endofword, zeronojoin: markers for
    the choice of final forms) print nothing."""
    def spelt(name):
        for candidate in (name, name + "hebrew", re.sub(r"^(\w+?)final", r"final\1", name), re.sub(r"\d+$", "", name)):
            u = agl.get(candidate) or G2U.get(candidate)
            if is_hebrew(u):
                return u
        return None

    def split(name):
        u = spelt(name)
        for i in range(len(name) - 1, 1, -1):
            if u:
                break
            head = spelt(name[:i])
            tail = split(name[i:]) if head else None
            u = head + tail if head and tail else None
        return u

    if n in htf and htf[n] is None:
        return None
    return split(n) or (htf.get(n) if is_hebrew(htf.get(n)) else None)


def hebrew_afm_texts(font):
    """Glyph name -> tex4ht's text of the glyph in the raw font of that name
    (None for glyphs with an empty bounding box)."""
    path, htf = kpse(font + ".afm"), read_htf(font) or {}
    texts = {}
    if path:
        for m in re.finditer(r"C (\d+) ; WX \S+ ; N (\S+) ; B (-?\d+) (-?\d+) (-?\d+) (-?\d+)",
                             open(path, encoding="latin-1").read()):
            empty = m.group(3, 4, 5, 6) == ("0", "0", "0", "0") and m.group(2) != "space"
            texts[m.group(2)] = None if empty else htf.get(int(m.group(1)))
    return texts


def add_hebrew_encodings():
    agl = read_adobe_glyph_list()
    htf = hebrew_afm_texts("cjhebltx")
    known = unicode_names()
    groups = {}
    for font in fonts_matching(r"cjhbl(tx|sm)"):
        slots = vector_slots(font)
        if not slots:
            continue
        # One symbol for each character (the points have two names: sheva, sheva1 ...).
        texts = [(glyph_unicode(n) if glyph_unicode(n) is not None else hebrew_glyph_text(n, agl, htf)) if n else None
                 for n in slots]
        groups.setdefault(tuple(char_name(u, known) if u else None for u in texts), []).append(font)
    for i, (slots, fonts) in enumerate(sorted(groups.items(), key=lambda g: g[1])):
        add_encoding("cjhebrew-%d" % (i + 1), "Hebrew: cjhebrew's virtual fonts (glyph names of cjhebltx.enc)",
                     list(slots), fonts=fonts)


add_hebrew_encodings()


# --------------------------------------------------------------------------
# African Latin T4 (jknappen's fc fonts; no coding scheme, found by name).
# t4enc.def gives the symbols and the letters with the usual accents; the
# letters it builds with its own modifiers (\m B: hooked B ...) are read from
# the names that fccoding.mf, the fonts' METAFONT source, gives the slots
# (hooktop_B, open_E_tilde), spelt as Unicode character names.

FC_NAME_WORDS = {"hooktop": "WITH HOOK", "crossed": "WITH STROKE", "tailed": "WITH TAIL", "open": "OPEN",
                 "reversed": "REVERSED", "latin": "", "ipa": ""}
FC_ACCENTS = {"dot": "\u0307", "dotu": "\u0323", "uline": "\u0331", "hachek": "\u030c", "tilde": "\u0303",
              "acute": "\u0301", "grave": "\u0300", "hat": "\u0302", "umlaut": "\u0308", "bar": "\u0304",
              "cedilla": "\u0327"}


def fc_glyph_text(name):
    """Text of a slot name of fccoding.mf, or None: an optional prefix word,
    the letter, the accents (open_E_tilde: Ɛ̃). A small letter is the small
    form of the capital of the same name where Unicode pairs them (reversed_e
    is ǝ, the partner of Ǝ, not the mid-central vowel ɘ)."""
    tokens = name.split("_")
    accents = ""
    while len(tokens) > 1 and tokens[-1] in FC_ACCENTS:
        accents = FC_ACCENTS[tokens.pop()] + accents
    if len(tokens) > 1 and tokens[-1] == "lig":
        tokens.pop()
    if len(tokens) > 2 or (len(tokens) == 2 and tokens[0] not in FC_NAME_WORDS):
        return None
    letter, word = tokens[-1], FC_NAME_WORDS.get(tokens[0], "") if len(tokens) == 2 else ""

    def lookup(letter):
        if len(letter) == 1 and not word:
            return letter
        case = "CAPITAL" if letter[0].isupper() else "SMALL"
        before, after = ("", " " + word) if word.startswith("WITH") else (word + " " if word else "", "")
        for kind in ("LETTER", "LIGATURE"):
            try:
                return unicodedata.lookup("LATIN %s %s %s%s%s" % (case, kind, before, letter.upper(), after))
            except KeyError:
                pass
        return None

    base = None
    if letter[0].islower():
        capital = lookup(letter[0].upper() + letter[1:])
        if capital and capital.lower() != capital:
            base = capital.lower()
    base = base or lookup(letter)
    return unicodedata.normalize("NFC", base + accents) if base else None


def fc_slot_names():
    """Slot -> name of fccoding.mf (name:=code;)."""
    path = kpse("fccoding.mf")
    return {int(m.group(2)): m.group(1) for m in
            re.finditer(r"^(\w+):=(\d+);", open(path, encoding="latin-1").read(), re.M)} if path else {}


def add_t4_encoding():
    fonts = fonts_in_directory("jknappen/fc")
    if not (fonts and kpse("t4enc.def")):
        return
    # Below 128 the layout is T1's (the slots t4enc.def declares there agree
    # with it; some of its commands, such as \guillemotleft, no .dfu file names).
    slots = read_enc("ec.enc")[:128] + read_def("t4enc.def", "T4", read_dfu("t1enc.dfu", "ot1enc.dfu"))[128:]
    known = unicode_names()
    for code, n in fc_slot_names().items():
        if code < 128 or slots[code] is not None:
            continue
        # Ligatures of letters are named after them (fj_lig, which f and j
        # make: fj; t_esh_lig: t and esh).
        lig = n[:-len("_lig")] if n.endswith("_lig") else None
        if lig and glyph_unicode(lig.replace("_", "")) is not None:
            slots[code] = lig.replace("_", "")
        elif lig and glyph_unicode(lig) is not None:
            slots[code] = lig
        elif fc_glyph_text(n):
            slots[code] = char_name(fc_glyph_text(n), known)
    add_encoding("T4", "African Latin T4: jknappen's fc fonts (t4enc.def and the slot names of fccoding.mf)",
                 slots, fonts=fonts)


add_t4_encoding()

# --------------------------------------------------------------------------
# Devanagari (velthuis: the dvng, dvnb, dvnc, dvnn and dvp fonts, all of one
# layout, coding scheme UNSPECIFIED, so known by name). The AFM files name
# the glyphs in the package's transliteration, spelt here as Unicode
# character names: a consonant (ka, tta, ssa, khha ...) is DEVANAGARI LETTER
# KA ...; half forms are halfka (the consonant and a virama); a conjunct
# joins its consonants with "_" (k_t_y: ka virama ta virama ya) and a
# leading "_" makes its half form; a consonant before "r" takes ra under it
# (kr, tr); "...matra" is a vowel sign; a trailing "." tells a variant
# apart (ta., ng_kh_y.). Each glyph lists the characters of its text as
# symbols of their own, so that the conversion rules below move single
# characters: the glyph of the short i (imatra) is set before its cluster,
# and the repha (ra over the cluster, written last) after the cluster and its
# vowel signs; Unicode puts the i after the cluster and the ra first.

DEVA_VIRAMA = "\u094d"
DEVA_RA = "\u0930"
# Names that the spelling rules do not give, checked against devnag's output
# (it sets Velthuis R and Rh, the flapped da and dha, with rra and rrha).
DEVA_SPECIAL = {
    "rra": "\u0921\u093c", "rrha": "\u0922\u093c",
    "ks": "\u0915\u094d\u0937", "ksa": "\u0915\u094d\u0937",
    "candra": "\u0945",                     # the moon without dot: candra e (taxi: ta and candra)
    "rmarathi": "\u0930\u094d\u200d",       # Marathi's eyelash ra (devnag's ~r)
    "subr1": "\u094d\u0930", "subr2": "\u094d\u0930", "rstroke": "\u094d\u0930",  # ra under a consonant
    "openya": "\u094d\u092f",               # ya after a conjunct that has no half form (s_r openya: srya)
    "ru": "\u0930\u0941", "ruu": "\u0930\u0942",
    "dbldanda": "\u0965",
    "ellipsisdot": "",                      # a raised dot that no macro of the package sets
}
DEVA_VOWELS = {"a": "A", "aa": "AA", "i": "I", "ii": "II", "u": "U", "uu": "UU", "e": "E", "ai": "AI",
               "o": "O", "au": "AU", "rr": "VOCALIC R", "rii": "VOCALIC RR", "ll": "VOCALIC L",
               "lii": "VOCALIC LL", "ri": "VOCALIC R", "li": "VOCALIC L"}


def deva_lookup(name):
    try:
        return unicodedata.lookup(name)
    except KeyError:
        return None


def deva_text(n, in_conjunct=False):
    """Unicode text (NFD: nukta consonants as consonant and nukta) of a
    velthuis glyph name, or None; "repha" stands for itself."""
    n = n.rstrip(".")
    if n in DEVA_SPECIAL:
        return DEVA_SPECIAL[n]
    if n == "repha":
        return "repha"
    if n.endswith("anusvara") and n != "anusvara":
        head = deva_text(n[:-len("anusvara")])
        return head and head + "\u0902"
    if n.startswith("half"):
        head = deva_text(n[4:])
        return head and head + DEVA_VIRAMA
    if n.startswith("_"):
        head = deva_text(n[1:])
        return head and head + DEVA_VIRAMA
    if "_" in n:
        parts = n.split("_")
        # A conjunct ending in rr carries the vowel sign vocalic r (h_rr).
        sign = deva_lookup("DEVANAGARI VOWEL SIGN VOCALIC R") if parts[-1] == "rr" else ""
        texts = [deva_text(p, True) for p in (parts[:-1] if sign else parts)]
        return None if None in texts else DEVA_VIRAMA.join(texts) + sign
    if n.endswith("matra") and n[:-5] in DEVA_VOWELS:
        return deva_lookup("DEVANAGARI VOWEL SIGN " + DEVA_VOWELS[n[:-5]])
    if n in DEVA_VOWELS and not in_conjunct and n not in ("ri", "li"):
        return deva_lookup("DEVANAGARI LETTER " + DEVA_VOWELS[n])
    for candidate in (n, n + "a") if in_conjunct else (n,):
        u = deva_lookup("DEVANAGARI LETTER " + candidate.upper())
        if u:
            return unicodedata.normalize("NFD", u)
    for form in ("DEVANAGARI SIGN %s", "DEVANAGARI DIGIT %s", "DEVANAGARI %s", "DEVANAGARI %s SIGN"):
        u = deva_lookup(form % n.upper())
        if u:
            return u
    if len(n) > 1 and n.endswith("r"):
        head = deva_text(n[:-1], True)
        return head and head + DEVA_VIRAMA + DEVA_RA
    return None


DEVA_NAMES = {t: n for n, t in sorted(G2U.items(), reverse=True) if n.endswith("deva") and len(t) == 1}


def deva_symbol(ch):
    """Symbol of one character of a Devanagari text: pdfTeX's glyph name
    (kadeva, viramadeva ...; the first in order where it has two), else
    uniXXXX."""
    return DEVA_NAMES.get(ch) or char_name(ch, {})


DEVA_IMATRA = "ivowelsigndeva.pre"       # the short i where the glyph stands, before its cluster
DEVA_REPHA = "repha.deva"                # the repha where the glyph stands, after its cluster
DEVA_REPHA_MOVED = "repha.deva.moved"    # the repha moved before a consonant of its cluster
UNICODE_OVERRIDES.update({DEVA_IMATRA: "\u093f", DEVA_REPHA: DEVA_RA + DEVA_VIRAMA,
                          DEVA_REPHA_MOVED: DEVA_RA + DEVA_VIRAMA})


def deva_slot_symbols(n):
    if n == "imatra":
        return (DEVA_IMATRA,)
    if n == "hyphen":
        # TeX's hyphen at a line end (devnag's @hyphen): a hyphen typed in
        # the text is set in the roman font (dnmacs' Vedic \~ draws a line
        # with it, which prints as hyphens).
        return ("hyphen.soft",)
    text = deva_text(n)
    if text is None:
        sys.exit("velthuis glyph without a reading: " + n)
    if text.startswith("repha"):
        return (DEVA_REPHA,) + tuple(deva_symbol(c) for c in text[len("repha"):])
    if any(0xE000 <= ord(c) <= 0xF8FF for c in text):
        return None
    return tuple(deva_symbol(c) for c in text) or None


def add_devanagari_encodings():
    groups = {}
    for font in fonts_matching(r"dv[np][a-z]*\d+"):
        path = kpse(font + ".afm")
        slots = [None] * 256
        if path:
            for m in re.finditer(r"C (\d+) ; WX \S+ ; N (\S+) ;", open(path, encoding="latin-1").read()):
                if int(m.group(1)) < 256:
                    slots[int(m.group(1))] = deva_slot_symbols(m.group(2))
        if any(slots):
            groups.setdefault(tuple(slots), []).append(font)
    for i, (slots, fonts) in enumerate(sorted(groups.items(), key=lambda g: g[1])):
        add_encoding("velthuis-%d" % (i + 1), "Devanagari: velthuis fonts (glyph names of their AFM files)",
                     list(slots), fonts=fonts)
    return bool(groups)


DEVANAGARI = add_devanagari_encodings()

# --------------------------------------------------------------------------
# Tibetan (ctib: the font ctib, LaTeX encoding LCT; coding scheme "ASCII",
# shared with other layouts, so known by name). Its METAFONT table
# ctibcode.mf names every slot in the package's transliteration
# (TIB_KA := 107; TIB_SGRA := 215): a stack is its letters one after the
# other, the first one written in full and the others subjoined under it
# (sgra: sa, subjoined ga, subjoined ra), an x after a letter makes it
# retroflex (tx, thx, dx, nx, shx: Unicode's TTA, TTHA, DDA, NNA, SSA), '
# is the a-chung; a name ends in the vowel a (no sign) or u. The letters'
# transliterations are read from their Unicode names (KHA: kh). The vowel
# signs follow their stack in the DVI file as in Unicode's order, so no
# rule moves them; u has glyphs for several depths (U, UU ... UUUUUUUU,
# VARU, VARAU: all the sign u; VUU carries the a-chung's loop: long uu).
# The zero-width glyphs that the font's ligatures use (XA, the a after a
# consonant, and LIGLN, LIGKS, LIGKSH) print nothing. tex4ht's table of
# ctib is of another layout (its slot 100 is nga where the font has da,
# 115 sa where the font has sa but 116 ha where it has ta), so it is not
# used. Names whose spelling is not Unicode's are given below; the head
# marks CHEMGOSHAD and VARCHEMGOSHAD, the vowels with a hook (ZE, ZI, ZO),
# HEADWA and HALF have no Unicode reading and print nothing.
TIB_PUNCT = {"TSHEG": "MARK INTERSYLLABIC TSHEG", "VISARGA": "SIGN RNAM BCAD",
             "ANGKHYANGGYON": "MARK ANG KHANG GYON", "ANGKHYANGGYAS": "MARK ANG KHANG GYAS",
             "ALTTSHEGSHAD": "MARK TSHEG SHAD", "GTERYIGMGOTR": "MARK GTER YIG MGO TRUNCATED A",
             "INI.YIGMGOMDUNMA": "MARK INITIAL YIG MGO MDUN MA", "TOPINI.YIGMGOMDUNMA": "MARK INITIAL YIG MGO MDUN MA",
             "FINAL.YIGMGOMDUNMA": "MARK CLOSING YIG MGO SGAB MA",
             # The swasti of the package's \swasti and @, drawn as the two
             # marks that open a text (tex4ht reads it so too).
             "SWASTI": "MARK INITIAL YIG MGO MDUN MA|MARK CLOSING YIG MGO SGAB MA"}
# (VUU: the subjoined a-chung and u, the long uu.)
TIB_VOWELS = {"I": "I", "E": "E", "O": "O", "EE": "EE", "OO": "OO", "XI": "REVERSED I", "VUU": "AA|VOWEL SIGN U"}
TIB_NO_READING = {"XA", "LIGLN", "LIGKS", "LIGKSH", "CHEMGOSHAD", "VARCHEMGOSHAD", "ZE", "ZI", "ZO", "HEADWA", "HALF"}


def tibetan_letters():
    """Transliteration -> letter: ka -> k, tta -> tx, -a -> ' (letters
    that Unicode also writes as a stack, such as gha, are left to the stack)."""
    letters = {}
    for c in range(0x0F40, 0x0F6D):
        n = unicodedata.name(chr(c), "")
        if not n.startswith("TIBETAN LETTER ") or unicodedata.decomposition(chr(c)) or n.endswith(("KKA", "RRA")):
            continue
        t = n[len("TIBETAN LETTER "):].lower()
        if t == "-a":
            t = "'a"
        elif len(t) > 2 and t[0] == t[1]:
            # Retroflex letters: Unicode doubles the letter, ctib adds an x (tta: txa, ssa: shxa).
            t = {"s": "sh"}.get(t[1:-1], t[1:-1]) + "xa"
        if re.fullmatch(r"[a-z']+a|a", t):
            letters.setdefault(t[:-1] or "a", chr(c))
    return letters


def tibetan_text(name, letters, tokens):
    """Unicode text of a ctib slot name (without TIB_), or None."""
    tib = lambda words: "".join(unicodedata.lookup("TIBETAN " + w) for w in words.split("|"))
    if name in TIB_NO_READING:
        return ""
    if name in TIB_PUNCT:
        return tib(TIB_PUNCT[name])
    if name in ("A", "ACHUNG"):
        return letters["a" if name == "A" else "'"]
    if name in ("SUBACHUNG", "SMALLACHUNG"):
        return tib("VOWEL SIGN AA")           # the subjoined a-chung
    if name in TIB_VOWELS:
        return tib("VOWEL SIGN " + TIB_VOWELS[name])
    if re.fullmatch(r"(VAR|VARA)?U+", name):
        return tib("VOWEL SIGN U")
    m = re.fullmatch(r"(V|X)(I|E|O)M", name)  # a vowel with the rjes su nga ro (m) in it
    if m:
        return tib("VOWEL SIGN " + ("REVERSED I" if m.group(1) == "X" else m.group(2))) + tib("SIGN RJES SU NGA RO")
    m = re.fullmatch(r"(VAR)?(ZERO|ONE|TWO|THREE|FOUR|FIVE|SIX|SEVEN|EIGHT|NINE)", name)
    if m:
        return tib("DIGIT " + m.group(2))
    squashed = {unicodedata.name(chr(c), "").split(" ", 2)[-1].replace(" ", "").replace("-", ""): chr(c)
                for c in range(0x0F00, 0x0F40)}
    squashed.update({unicodedata.name(chr(c), "").split(" ", 2)[-1].replace(" ", ""): chr(c)
                     for c in range(0x0F70, 0x0F8C)})
    if name in squashed:
        return squashed[name]
    m = re.fullmatch(r"SUB(SMALL)?([A-Z]+)", name)
    if m:
        base = tibetan_text(m.group(2) + ("A" if m.group(1) else ""), letters, tokens)
        return base and tib("SUBJOINED " + unicodedata.name(base).split(" ", 1)[1])
    t = name.lower()
    vowel = tib("VOWEL SIGN U") if t.endswith("u") else ""
    t = t[:-1] if t[-1:] in "au" else None
    if name == "NNYA":
        # ctibcode.mf: "na+ya" (not na and nya).
        t = "n y"
    parts = []
    while t:
        t = t.strip()
        head = next((k for k in tokens if t.startswith(k)), None)
        if head is None:
            return None
        parts.append(letters[head])
        t = t[len(head):]
    if not parts:
        return None
    return parts[0] + "".join(tib("SUBJOINED " + unicodedata.name(p).split(" ", 1)[1]) for p in parts[1:]) + vowel


def ctib_slots():
    path = kpse("ctibcode.mf")
    if not path:
        return None
    letters = tibetan_letters()
    tokens = sorted((k for k in letters if k != "a"), key=len, reverse=True)
    known = unicode_names()
    slots = [None] * 256
    for m in re.finditer(r"^TIB_(\S+)\s*:=\s*(\d+);", open(path, encoding="latin-1").read(), re.M):
        code = int(m.group(2))
        if code > 255:
            continue
        if m.group(1) == "EMPTY":
            # The dotted circle that the package's tables set vowel signs on.
            text = "\u25cc"
        else:
            text = tibetan_text(m.group(1), letters, tokens)
        if text is None:
            sys.exit("ctib glyph without a reading: " + m.group(1))
        if text:
            slots[code] = tuple(char_name(c, known) for c in text)
    return slots


CTIB = ctib_slots()
if CTIB:
    add_encoding("ctib", "Tibetan: ctib (slot names of ctibcode.mf)", CTIB, fonts=fonts_matching(r"ctib"))

# Tibetan separates its syllables with the tsheg, not with spaces. ctib's
# interword space is 0.075 em (all stretch besides), and its kerns after
# the vowel signs i, e, o, u (before the final letters and the tsheg) are
# as wide, so the converter sees a word space there; the page shows none.
# A word space after the tsheg or a vowel sign and before another Tibetan
# glyph goes (the space after a shad stays: it is written).
TIBETAN_RULES = []
if CTIB:
    tibetan = sorted({s for n in CTIB if n for s in n})
    tib_char = lambda s: glyph_unicode(s) or ""
    before_space = [s for s in tibetan if tib_char(s) == "\u0f0b"
                    or tib_char(s) and unicodedata.category(tib_char(s)) == "Mn" and "\u0f71" <= tib_char(s) <= "\u0f80"]
    for s in before_space:
        for after in tibetan:
            TIBETAN_RULES.append(([s, "WORDSPACE", after], [s, after]))

# --------------------------------------------------------------------------
# Bengali (bangtex: bang10, bangsl10, bangwd10, of one layout; coding scheme
# UNSPECIFIED, so known by name). Its METAFONT sources describe each glyph
# in words after its beginchar ("The letter ka", "k+t+r", "ra-fala",
# "hraswa i-kar"): a letter's name is its Unicode name (ka: KA) but for
# the package's own words below; a capital is the retroflex letter that
# Unicode writes doubled (Ta: TTA, N: NNA); a conjunct joins its letters
# with "+" (k+t+r: ka virama ta virama ra; k+: the half form, ka virama),
# in the short forms of the package's input (k, kh, unga, ina, Sh, H: ha;
# R: ra-fala, W: ba-fala). A fala is its letter set under the one before
# it (virama and letter); a kar is a vowel sign. The package sets the
# signs i, e and ai (hraswa i-kar, e-kar, oi-kar) before their cluster,
# where the glyph stands, and o and au as e-kar before the cluster and
# a-kar or ou-kar (the au length mark) after it: rules move the first
# after the cluster, as for Devanagari's short i, and join it with the
# second. The small bha, ma and sa are these letters, made room for a
# fala under them (m and la-fala: small ma, la-fala). The zero-width o-kar
# (the mark that starts such a cluster), the blank | and the ae-kar and
# peT-kaTa e (their vowel æ has no one Unicode spelling) print nothing.
BN_WORDS = {"unga": "NGA", "ina": "NYA", "murdhanya na": "NNA", "antasthya ja": "YA", "antasthya ya": "YYA",
            "talabya sha": "SHA", "murdhanya sha": "SSA", "dantya-sa": "SA", "hraswa i": "I", "dirgha I": "II",
            "hraswa u": "U", "dirgha u": "UU", "RI": "VOCALIC R", "oi": "AI", "ou": "AU",
            "khanda ta": "KHANDA TA", "Da-y shunyo Ra": "RRA", "Dha-y shunyo Ra": "RHA",
            "Asamiya letter ra": "RA WITH MIDDLE DIAGONAL", "Asamiya letter wa": "RA WITH LOWER DIAGONAL",
            "khiyo": "KA|SIGN VIRAMA|LETTER SSA", "anuswar": "|SIGN ANUSVARA", "bisargo": "|SIGN VISARGA",
            "candra-bindu": "|SIGN CANDRABINDU", "hass (consonant) sign": "|SIGN VIRAMA"}
BN_SHORT = {"H": "ha", "Sh": "murdhanya sha", "R": "ra", "W": "ba", "w": "ba"}
BN_KARS = {"A-kar": "AA", "hraswa i-kar": "I", "dirgha i-kar": "II", "hraswa-u-kar": "U", "dirgha-u-kar": "UU",
           "ri-kar": "VOCALIC R", "e-kar": "E", "oi-kar": "AI", "ou-kar": "AU LENGTH MARK"}
BN_FALAS = {"ra-fala": "RA", "la-fala": "LA", "Ma-fala": "MA", "special form for Ma-fala": "MA", "Ja-fala": "YA",
            "Ba-fala, or Wa-fala": "BA", "Ba-fala, or Wa-fala (with matra)": "BA", "na-fala": "NA",
            "murdhanya na-fala": "NNA"}
BN_PUNCT = {"dnari (period)": "\u0964", "double dnari": "\u0965", "quote": "\u2019", "backquote": "\u2018",
            "double quote": "\u201d", "double backquote": "\u201c", "endash": "\u2013", "emdash": "\u2014",
            "Three dots": "\u2026", "bucks": "$", "hyphen": "-"}
BN_NOTHING = {"o-kar", "ae-kar", "The letter peT-kaTa e (ae)", "The pipe line"}
BN_VIRAMA = "\u09cd"
BN_PRE = {c: "uni%04X.pre" % ord(c) for c in "\u09bf\u09c7\u09c8"}   # the signs where the glyph stands
UNICODE_OVERRIDES.update({s: c for c, s in BN_PRE.items()})


def bn(words):
    return unicodedata.normalize("NFD", "".join(unicodedata.lookup("BENGALI " + w) for w in words.split("|")))


def bn_letter(word):
    """A letter's text from its name in the package's words (ka, Ta, unga)."""
    word = BN_SHORT.get(word, word)
    if word in BN_WORDS:
        # (A name after "|" is a whole one: "|SIGN VIRAMA".)
        return bn(("LETTER " + BN_WORDS[word]).replace("LETTER |", ""))
    if word[:1].isupper():
        word = word[0].lower() + word   # retroflex: Unicode doubles the letter (Ta: TTA, N: NNA)
    for candidate in (word, word + "a"):
        try:
            return bn("LETTER " + candidate.upper())
        except KeyError:
            pass
    return None


def bn_description_text(desc, ascii_char):
    """Unicode text of a bangtex glyph from its description, "" for nothing, None if unread."""
    if desc in BN_NOTHING:
        return ""
    if desc in BN_PUNCT:
        return BN_PUNCT[desc]
    if desc in BN_KARS:
        return bn("VOWEL SIGN " + BN_KARS[desc] if "LENGTH" not in BN_KARS[desc] else BN_KARS[desc])
    if desc in BN_FALAS:
        return BN_VIRAMA + bn("LETTER " + BN_FALAS[desc])
    if desc in BN_WORDS:
        return bn_letter(desc)
    if desc == "ref":
        return "\u09b0" + BN_VIRAMA
    m = re.fullmatch(r"The number (\d)", desc)
    if m:
        return bn("DIGIT " + unicodedata.name(m.group(1)).split()[-1])
    m = re.fullmatch(r"small (\w+)", desc)
    if m:
        return bn_letter(m.group(1))
    m = re.fullmatch(r"The (?:Asamiya )?letter (.+)", desc)
    if m:
        word = m.group(1)
        if desc.startswith("The Asamiya"):
            word = "Asamiya letter " + word
        return bn_letter(word)
    if "+" in desc:
        parts = [p.strip() for p in desc.split("+")]
        texts = [bn_letter(p) if p else "" for p in parts]
        return None if None in texts else BN_VIRAMA.join(texts)
    if ascii_char and (33 <= ord(ascii_char) < 127) and not ascii_char.isalnum():
        return ascii_char
    return None


def bangtex_slots():
    """Slot -> symbols of the bangtex fonts, from the descriptions in their METAFONT sources."""
    base = kpse("bangbase.mf")
    if not base:
        return None
    folder = os.path.dirname(base)
    known = unicode_names()
    slots = [None] * 256
    for fname in sorted(os.listdir(folder)):
        if not fname.endswith(".mf"):
            continue
        for m in re.finditer(r'beginchar\(\s*("(.)"|\d+)\s*,[^;]*\)\s*;\s*"([^"]*)"',
                             open(os.path.join(folder, fname), encoding="latin-1").read()):
            code = mf_char_code(m.group(1))
            text = bn_description_text(m.group(3).strip(), m.group(2) or (chr(code) if code < 128 else None))
            if text is None:
                sys.exit("bangtex glyph without a reading: %d %s" % (code, m.group(3)))
            symbols = []
            for c in text:
                symbols.append(BN_PRE[c] if c in BN_PRE and m.group(3).strip() in BN_KARS else char_name(c, known))
            slots[code] = tuple(symbols) or None
    return slots


BANGTEX = bangtex_slots()
if BANGTEX:
    add_encoding("bangtex", "Bengali: bangtex (glyph descriptions of its METAFONT sources)", BANGTEX,
                 fonts=fonts_matching(r"bang(|sl|wd)10"))

# The signs that bangtex sets before their cluster move after it: over a
# consonant, then over each virama and the consonant after it (and a nukta);
# the sign e then joins the a-kar or the au length mark after the cluster.
BENGALI_RULES = []
if BANGTEX:
    bengali = sorted({s for n in BANGTEX if n for s in n})
    bn_char = lambda s: glyph_unicode(s) or ""
    bn_consonants = [s for s in bengali if len(bn_char(s)) == 1 and ("\u0995" <= bn_char(s) <= "\u09b9"
                                                                     or bn_char(s) in "\u09f0\u09f1")]
    bn_symbol = lambda ch: char_name(ch, {})
    bn_virama, bn_nukta = bn_symbol(BN_VIRAMA), bn_symbol("\u09bc")
    for ch, pre in sorted(BN_PRE.items()):
        sign = bn_symbol(ch)
        for c in bn_consonants:
            BENGALI_RULES.append(([pre, c], [c, sign]))
        BENGALI_RULES.append(([sign, bn_nukta], [bn_nukta, sign]))
        BENGALI_RULES.append(([sign, bn_virama], [bn_virama, pre]))
    for second, made in (("\u09be", "\u09cb"), ("\u09d7", "\u09cc")):
        BENGALI_RULES.append(([bn_symbol("\u09c7"), bn_symbol(second)], [bn_symbol(made)]))

# --------------------------------------------------------------------------
# Symbols and their texts

symbols = set()
for _, _, slots, _, _ in ENCODINGS:
    symbols.update(s for n in slots if n for s in ((n,) if isinstance(n, str) else n))

# Symbols that only conversion rules produce.
ACCENTS = ["grave", "acute", "circumflex", "tilde", "dieresis", "hungarumlaut", "ring", "caron",
           "breve", "macron", "dotaccent", "cedilla", "ogonek"]
BASES = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + [chr(c) for c in range(ord("a"), ord("z") + 1)]
# Letters whose height is the x-height: TeX's \c puts the cedilla glyph before
# them (as an accent) and after every other letter (overlaid).
X_HEIGHT = set("acegmnopqrsuvwxyz")


def accented_name(base, accent):
    """Glyph name of base letter with accent, preferring a name already used by an encoding."""
    candidates = [base + accent]
    if accent == "cedilla":
        candidates.append(base + "commaaccent")
    for c in candidates:
        if c in symbols:
            return c
    for c in candidates:
        if c in G2U:
            return c
    return None


compose_rules = []     # (input list, output list, comment)
for accent in ACCENTS:
    for base in BASES + ["dotlessi", "dotlessj"]:
        letter = {"dotlessi": "i", "dotlessj": "j"}.get(base, base)
        target = accented_name(letter, accent)
        if not target:
            continue
        symbols.add(target)
        if accent == "ogonek" or (accent == "cedilla" and letter not in X_HEIGHT):
            if base in ("dotlessi", "dotlessj"):
                continue
            compose_rules.append(([base, accent], [target]))
        else:
            compose_rules.append(([accent, base], [target]))
for tt, accent, bases in (("asciicircum.tt", "circumflex", ["a", "e", "i", "o", "u", "dotlessi"]),
                          ("asciitilde.tt", "tilde", ["a", "o", "n"])):
    for base in bases:
        compose_rules.append(([tt, base], [accented_name(base.replace("dotless", ""), accent)]))
# The typewriter acute is an accent like the others, except that woven WEB
# programs use it as the quote around strings, whose letters (in cmtex) have
# symbols of their own: before one of those, or before a parenthesis, it is a
# quote: write('Hello').
for base in BASES + ["dotlessi", "dotlessj"]:
    target = accented_name({"dotlessi": "i", "dotlessj": "j"}.get(base, base), "acute")
    if target:
        compose_rules.append((["acute.tt", base], [target]))
for n in sorted(symbols):
    if re.fullmatch(r"[A-Za-z]\.tt", n):
        compose_rules.append((["acute.tt", n], ["quotesingle", n]))
compose_rules.append((["acute.tt", "parenright"], ["quotesingle", "parenright"]))
# txfonts' T1 fonts build ą and ę with the ogonek glyph before the letter (the
# other fonts put it after). After i (się, pięć) the ogonek goes with the
# letter that follows.
for letter in ("a", "e", "A", "E"):
    compose_rules.append((["ogonek", letter], [letter + "ogonek"]))
    compose_rules.append((["i", "ogonek", letter], ["i", letter + "ogonek"]))
compose_rules.append((["suppress", "l"], ["lslash"]))
compose_rules.append((["suppress", "L"], ["Lslash"]))
compose_rules.append((["percent", "perthousandzero", "perthousandzero"], ["pertenthousand"]))
compose_rules.append((["percent", "perthousandzero"], ["perthousand"]))


def g2u_name(u):
    """A glyph name for character u: the one an encoding uses, else pdfTeX's, else uniXXXX."""
    for n in sorted(symbols):
        if glyph_unicode(n) == u:
            return n
    return next((n for n, t in sorted(G2U.items()) if t == u), None) or char_name(u, {})


# An accent over a letter that has no accented form of its own (\hat x in
# math, \.x, \=y) makes the letter followed by the combining accent. Not
# the acute and grave: typewriter text uses those glyphs as quotes (woven
# WEB programs put them around strings: 'This ...'), and not the cedilla
# and ogonek, which go under a letter (their rules are above).
for accent, mark in COMBINING.items():
    if accent in ("acute", "grave", "cedilla", "ogonek"):
        continue
    for base in BASES + ["dotlessi", "dotlessj"]:
        letter = {"dotlessi": "i", "dotlessj": "j"}.get(base, base)
        if accented_name(letter, accent):
            continue
        text = unicodedata.normalize("NFC", letter + mark)
        target = char_name(text, {}) if len(text) == 1 else letter + "_" + char_name(mark, {})
        symbols.add(target)
        compose_rules.append(([accent, base], [target]))

# Plain TeX's \c puts the cedilla glyph before a letter of x-height (as an
# accent) and after any other letter (overlaid), so in "Türkçe" the cedilla
# of ç follows k: k, cedilla and c make k and ç. Latvian has ļ, ķ ... before
# s ("ceļs"), Turkish k before ş ("akşam"): s takes the cedilla from k only.
# The reader knows an overlaid cedilla by its place under the letter before
# it (cedilla.below, below), so a cedilla glyph between such a letter and a
# letter of x-height is the second one's: t, cedilla, n is t and ņ (datņu).
for base in BASES:
    if base not in X_HEIGHT and accented_name(base, "cedilla"):
        compose_rules.append(([base, "cedilla", "c"], [base, "ccedilla"]))
compose_rules.append((["k", "cedilla", "s"], ["k", "scedilla"]))
for base in BASES:
    if base in X_HEIGHT or not accented_name(base, "cedilla"):
        continue
    for letter in sorted(X_HEIGHT - {"c"}):
        target = accented_name(letter, "cedilla")
        if target and not (base == "k" and letter == "s"):
            compose_rules.append(([base, "cedilla", letter], [base, target]))

# A period, comma or macron that TeX sets under the letter before it (\d,
# \b, LaTeX's comma below in T1's \c) reaches the cascade as a mark of its
# own, which makes the accented letter where Unicode has one, else the
# letter with the combining mark. Latvian's comma below k, l, n, r, g is
# Unicode's cedilla (ķ is k with cedilla).
BELOW_MARKS = {"dotbelowcomb": "\u0323", "commabelowcomb": "\u0326", "macronbelowcomb": "\u0331"}
for mark, comb in BELOW_MARKS.items():
    symbols.add(mark)
    for base in BASES:
        if mark == "commabelowcomb" and base in "gklnrGKLNR":
            target = accented_name(base, "cedilla")
        else:
            text = unicodedata.normalize("NFC", base + comb)
            target = g2u_name(text) if len(text) == 1 else None
        if target:
            symbols.add(target)
            compose_rules.append(([base, mark], [target]))
# The iota subscript that Ibycus and yannisgr's fonts set after a vowel:
# the vowel with ypogegrammeni, where Unicode has it (ῷ).
KNOWN_NAMES = unicode_names()
YANNIS_LETTERS = [n for ident, e in ENCODINGS_BY_ID.items() if ident.startswith("yannisgr") for n in e[2]
                  if isinstance(n, str)]
for base in sorted(set(n for n in (IBYCUS or []) + YANNIS_LETTERS if n)):
    text = glyph_unicode(base)
    composed = unicodedata.normalize("NFC", text + "\u0345") if text and len(text) == 1 else ""
    if len(composed) == 1 and composed != text:
        target = char_name(composed, KNOWN_NAMES)
        symbols.add(target)
        compose_rules.append(([base, char_name("\u0345", KNOWN_NAMES)], [target]))
# A Coptic accent, set before its letter, goes after it as a combining mark.
for accent, base, mark in COPTIC_ACCENT_RULES:
    symbols.add(mark)
    compose_rules.append(([accent, base], [base, mark]))
# Canadian syllabics: a syllable with casyl's length mark or w dot (see
# there) is the long or the w syllable.
for inputs, target in CASYL_RULES:
    symbols.add(target)
    compose_rules.append((inputs, [target]))
# TeX's \c overlays the cedilla glyph on a letter that is not of x-height;
# found there, it is cedilla.below (which prints as the cedilla it is
# unless a letter comes before it).
symbols.add("cedilla.below")
for base in BASES:
    target = accented_name(base, "cedilla")
    if not target:
        text = unicodedata.normalize("NFC", base + COMBINING["cedilla"])
        target = g2u_name(text) if len(text) == 1 else base + "_" + char_name(COMBINING["cedilla"], {})
    symbols.add(target)
    compose_rules.append(([base, "cedilla.below"], [target]))
# LaTeX's T1 \c{g} sets a small left quote over the g (ģ): raised over the
# letter after it, it reaches the cascade as a symbol of its own, which
# prints as the quote it is unless g follows.
symbols.add("quoteleft.commaabove")
compose_rules.append((["quoteleft.commaabove", "g"], [accented_name("g", "cedilla")]))

# LGR sets the accents and breathings of a Greek capital as glyphs of their
# own before it (Έξοδος is tonos, then Epsilon): the glyph and the capital
# make the accented capital where Unicode has one.
if "LGR" in ENCODINGS_BY_ID:
    lgr = sorted({n for ident, e in ENCODINGS_BY_ID.items() if ident.startswith("LGR") for n in e[2] if n})
    greek_capitals = [n for n in lgr if len(glyph_unicode(n) or "") == 1
                      and "\u0391" <= glyph_unicode(n) <= "\u03a9" and glyph_unicode(n).isupper()]
    for accent in lgr:
        spacing = glyph_unicode(accent) or ""
        marks = unicodedata.normalize("NFKD", spacing)
        if len(spacing) != 1 or not marks.startswith(" ") or len(marks) < 2:
            continue
        for capital in greek_capitals:
            composed = unicodedata.normalize("NFC", glyph_unicode(capital) + marks[1:])
            if len(composed) == 1:
                target = char_name(composed, {})
                symbols.add(target)
                compose_rules.append(([accent, capital], [target]))

# T2A has no Cyrillic i: Ukrainian і and І are the Latin letters' slots. An i
# next to a Cyrillic letter, or standing alone after a Cyrillic word, is
# Cyrillic.
cyrillic = sorted({n for n in (ENCODINGS_BY_ID["T2A"][2]) if n and len(glyph_unicode(n) or "") == 1
                   and "\u0400" <= glyph_unicode(n) <= "\u04ff" and glyph_unicode(n).isalpha()})
cyr_i, cyr_I = g2u_name("\u0456"), g2u_name("\u0406")
symbols.update([cyr_i, cyr_I])
for c in cyrillic:
    for latin, cyr in (("i", cyr_i), ("I", cyr_I)):
        compose_rules.append(([c, latin], [c, cyr]))
        compose_rules.append(([latin, c], [cyr, c]))
    # (Not "i before a Cyrillic word": that misreads Latin words such as
    # appstreamcli in Russian text. And no rule starts with a word space or
    # line break: a symbol that starts a rule waits in the cascade, and a
    # damaged DVI file that ends there would lose it.)
    for space in ("WORDSPACE", "NEWLINE"):
        for after in ("WORDSPACE", "NEWLINE"):
            compose_rules.append(([c, space, "i", after], [c, space, cyr_i, after]))
# hyphen.soft: a hyphen at a line end that the adaptive spacing knows TeX put
# there (between a small letter and a capital: App-/Stream); DEFAULT drops it
# with the line break, the other tables print it as a hyphen.
symbols.update(["hyphen.soft"])
symbols.update(["lslash", "Lslash", "perthousand", "pertenthousand", "hyphen.cap", "hyphen.tt.word",
                "pagebreak.deferred"])

# Devanagari (velthuis fonts): the glyphs stand in visual order. The short i
# (DEVA_IMATRA) stands before its cluster, half forms and a full consonant;
# it moves over each consonant and the virama after it, and stops after the
# first consonant without one (and its nukta): hi|ndii is imatra ha, then
# na virama da. The repha stands after its cluster and the cluster's vowel
# sign (kiirti: ka ii, imatra ta repha; rmaa.m: ma aa repha anusvara): a
# rule takes it back over the consonant and the sign after it, then over
# each consonant with a virama before it. A rule holds only the symbols of
# its left side, and a whole cluster with its sign is too long a choice for
# that, so each consonant with a virama is one step, and each step happens
# one level further down the cascade, where the symbol before it waits. A
# level passes symbols on to a next level only once it has applied a rule
# (before that they go to the output); the first level does so at the
# document's first line break, so the first step back over a consonant with
# a virama always finds it there, and each further step finds its consonant
# once an earlier repha has made a step at that level: a repha over three
# or more consonants (kaartsnya) may stay inside its cluster until the
# document has had one over as many.
# A sign set under a consonant before the ra under it (dhruva: dha, the
# sign u, the stroke of ra) goes after the ra.
deva_rules = []
if DEVANAGARI:
    deva = sorted({s for ident, e in ENCODINGS_BY_ID.items() if ident.startswith("velthuis")
                   for n in e[2] if n for s in n})
    deva_char = {s: glyph_unicode(s) for s in deva}
    consonants = [s for s in deva if len(deva_char[s]) == 1 and "\u0915" <= deva_char[s] <= "\u0939"]
    vowel_letters = [s for s in deva if len(deva_char[s]) == 1 and ("\u0904" <= deva_char[s] <= "\u0914"
                                                                     or "\u0960" <= deva_char[s] <= "\u0961")]
    signs = [s for s in deva if len(deva_char[s]) == 1 and "\u0900" <= deva_char[s] <= "\u097f"
             and unicodedata.category(deva_char[s]) in ("Mn", "Mc") and deva_char[s] != DEVA_VIRAMA and s != DEVA_IMATRA]
    isign, virama, nukta = deva_symbol("\u093f"), deva_symbol(DEVA_VIRAMA), deva_symbol("\u093c")
    ra = deva_symbol(DEVA_RA)
    symbols.add(isign)
    signs.append(isign)   # the short i, once moved after its cluster
    # Consonants that some glyph sets with a nukta (qa, za, the flapped da ...).
    nukta_consonants = sorted({deva_symbol(t[i]) for e in ENCODINGS_BY_ID.values() if e[0].startswith("velthuis")
                               for n in e[2] if n for t in ["".join(glyph_unicode(x) for x in n)]
                               for i in range(len(t) - 1) if t[i + 1] == "\u093c"})
    for c in consonants:
        deva_rules.append(([DEVA_IMATRA, c], [c, isign]))
    deva_rules.append(([isign, nukta], [nukta, isign]))
    deva_rules.append(([isign, virama], [virama, DEVA_IMATRA]))
    def repha_before(letters, repha):
        """The repha (as set, or moved once) goes before letters."""
        deva_rules.append((letters + [repha], [DEVA_REPHA_MOVED] + letters))

    for c in consonants:
        repha_before([c], DEVA_REPHA)
        for sign in signs:
            repha_before([c, sign], DEVA_REPHA)
    # (Two signs, as a nukta and a vowel sign: the last one first.)
    for sign in signs:
        deva_rules.append(([sign, DEVA_REPHA], [DEVA_REPHA, sign]))
    # Vedic sandhi sets the repha over an independent vowel (bhir .rsibhir: ra
    # and the vowel r).
    for v in vowel_letters:
        repha_before([v], DEVA_REPHA)
    for c in consonants:
        repha_before([c, virama], DEVA_REPHA_MOVED)
    for c in nukta_consonants:
        repha_before([c, nukta, virama], DEVA_REPHA_MOVED)
    for sign in signs:
        if glyph_unicode(sign) in ("\u0941", "\u0942", "\u0943", "\u0944", "\u0962", "\u0963"):
            deva_rules.append(([sign, virama, ra], [virama, ra, sign]))
    # Independent vowels that the fonts build of two glyphs: a and the sign
    # aa make aa (o, au likewise), e and the sign e make ai; candra over aa
    # makes the candra o (devnag's ~o: the sign aa and candra).
    for first, second, made in (("\u0905", "\u093e", "\u0906"), ("\u0905", "\u094b", "\u0913"),
                                ("\u0905", "\u094c", "\u0914"), ("\u090f", "\u0947", "\u0910"),
                                ("\u0906", "\u0945", "\u0911"), ("\u093e", "\u0945", "\u0949")):
        deva_rules.append(([deva_symbol(first), deva_symbol(second)], [deva_symbol(made)]))
        symbols.add(deva_symbol(made))
    symbols.update([DEVA_REPHA_MOVED])

# The signs that the Bengali rules produce.
symbols.update(s for _, out in BENGALI_RULES for s in out)


LIGATURES = {"ff": ["f", "f"], "fi": ["f", "i"], "fl": ["f", "l"], "ffi": ["f", "f", "i"], "ffl": ["f", "f", "l"],
             "fj": ["f", "j"],
             "f_f": ["f", "f"], "f_i": ["f", "i"], "f_l": ["f", "l"], "f_f_i": ["f", "f", "i"], "f_f_l": ["f", "f", "l"]}
ligature_rules = [([lig], parts) for lig, parts in LIGATURES.items() if lig in symbols]

texts = {}
missing = []
for name in sorted(symbols):
    u = glyph_unicode(name)
    if u is None:
        missing.append(name)
    else:
        # Private-use code points mean nothing outside the font they come from.
        # Hebrew presentation forms (bet with dagesh) are written as the
        # letter and its points, as text in Hebrew is.
        if any(0xFB1D <= ord(c) <= 0xFB4F for c in u):
            u = unicodedata.normalize("NFD", u)
        texts[name] = "" if any(0xE000 <= ord(c) <= 0xF8FF or ord(c) >= 0xF0000 for c in u) else u
if missing:
    sys.stderr.write("no Unicode text for: %s\n" % " ".join(missing))

# Transliterations for the latin1 and ascii tables, where decomposing a
# character and dropping its accents does not give a plain text.
TRANSLIT = {
    "ß": "ss", "ẞ": "SS", "æ": "ae", "Æ": "AE", "œ": "oe", "Œ": "OE", "ø": "o", "Ø": "O", "ł": "l", "Ł": "L",
    "đ": "d", "Đ": "D", "ð": "d", "Ð": "D", "þ": "th", "Þ": "TH", "ı": "i", "ȷ": "j", "ĳ": "ij", "Ĳ": "IJ",
    "ŋ": "ng", "Ŋ": "NG", "ĸ": "q", "ŀ": "l", "Ŀ": "L", "ħ": "h", "Ħ": "H", "ŧ": "t", "Ŧ": "T",
    "“": '"', "”": '"', "„": '"', "‟": '"', "‘": "'", "’": "'", "‚": "'", "‛": "'", "«": "<<", "»": ">>",
    "‹": "<", "›": ">", "–": "-", "—": "--", "‒": "-", "―": "--", "‐": "-", "‑": "-", "−": "-", "…": "...",
    "•": "*", "·": ".", "∙": ".", "†": "+", "‡": "++", "′": "'", "″": "''", "‰": "o/oo", "‱": "o/ooo",
    "€": "EUR", "£": "GBP", "¥": "JPY", "¢": "c", "©": "(C)", "®": "(R)", "™": "(TM)", "℗": "(P)",
    "°": " deg", "±": "+-", "∓": "-+", "×": "x", "÷": "/", "¬": "~", "¦": "|", "§": "S.", "¶": "P.",
    "¡": "!", "¿": "?", "ª": "a", "º": "o", "µ": "u", "¹": "1", "²": "2", "³": "3", "¼": "1/4", "½": "1/2",
    "¾": "3/4", "¤": "*", "¨": '"', "´": "'", "¸": ",", "¯": "-", "˘": "u", "ˇ": "v", "˙": ".", "˚": "o",
    "˛": ",", "˝": '"', "ˆ": "^", "˜": "~", "‖": "||", "≤": "<=", "≥": ">=", "≠": "/=", "≈": "~=",
    "≡": "==", "∼": "~", "≃": "~=", "≅": "~=", "∝": "~", "→": "->", "←": "<-", "↔": "<->", "⇒": "=>",
    "⇐": "<=", "⇔": "<=>", "↑": "^", "↓": "v", "↦": "|->", "∞": "oo", "∂": "d", "∇": "nabla",
    "∑": "sum", "∏": "prod", "∐": "coprod", "∫": "int", "∮": "oint", "√": "sqrt", "∈": "in",
    "∉": "notin", "∋": "ni", "∀": "forall", "∃": "exists", "∅": "{}", "∪": "u", "∩": "n", "⊂": "(",
    "⊃": ")", "⊆": "(=", "⊇": ")=", "∧": "/\\", "∨": "\\/", "⊕": "(+)", "⊗": "(x)", "⊖": "(-)",
    "⊙": "(.)", "∗": "*", "⋆": "*", "∘": "o", "○": "o", "◦": "o", "⟨": "<", "⟩": ">", "⌊": "|_",
    "⌋": "_|", "⌈": "|", "⌉": "|", "∣": "|", "∥": "||", "⊥": "_|_", "⊤": "T", "⊢": "|-", "⊣": "-|",
    "≪": "<<", "≫": ">>", "≺": "<", "≻": ">", "ℵ": "aleph", "ℓ": "l", "℘": "P", "ℜ": "Re", "ℑ": "Im",
    "♭": "b", "♮": "", "♯": "#", "␣": "_", "\u00a0": " ", "\u200b": "", "\u200c": "",
    "↗": "/^", "↘": "\\v", "↖": "^\\", "↙": "v/", "∖": "\\", "≀": "wr", "⨿": "coprod", "⋄": "<>",
    "◇": "<>", "△": "^", "▽": "v", "▷": "|>", "◁": "<|", "⊲": "<|", "⊳": "|>", "⊴": "<|=", "⊵": "|>=",
    "⌜": "", "⌝": "", "⌞": "", "⌟": "", "♣": "clubs", "♦": "diams", "♥": "hearts", "♠": "spades",
    "¶": "P.", "⁄": "/", "№": "No", "℃": "C", "℮": "e", "Ω": "Ohm", "℧": "Mho", "※": "*",
    "‽": "?!", "⁒": "%", "◯": "O", "⟵": "<--", "⟶": "-->", "⟷": "<-->", "⟸": "<==", "⟹": "==>",
    "⟺": "<==>", "⟼": "|-->", "⋅": ".", "∶": ":", "∠": "angle", "∡": "angle", "∢": "angle",
}
GREEK = {"α": "alpha", "β": "beta", "γ": "gamma", "δ": "delta", "ε": "epsilon", "ϵ": "epsilon", "ζ": "zeta",
         "η": "eta", "θ": "theta", "ϑ": "theta", "ι": "iota", "κ": "kappa", "λ": "lambda", "μ": "mu",
         "ν": "nu", "ξ": "xi", "ο": "o", "π": "pi", "ϖ": "pi", "ρ": "rho", "ϱ": "rho", "σ": "sigma",
         "ς": "sigma", "τ": "tau", "υ": "upsilon", "φ": "phi", "ϕ": "phi", "χ": "chi", "ψ": "psi",
         "ω": "omega", "Γ": "Gamma", "Δ": "Delta", "Θ": "Theta", "Λ": "Lambda", "Ξ": "Xi", "Π": "Pi",
         "Σ": "Sigma", "Υ": "Upsilon", "ϒ": "Upsilon", "Φ": "Phi", "Ψ": "Psi", "Ω": "Omega"}


def translit_char(ch, latin1):
    if ch in ("\n", "\f", "\t") or 0x20 <= ord(ch) < 0x7f:
        return ch
    if latin1 and 0xa0 <= ord(ch) <= 0xff:
        return ch
    if ch in GREEK:
        return GREEK[ch]
    if ch in TRANSLIT and ch != "Ω":
        return TRANSLIT[ch]
    decomposed = unicodedata.normalize("NFKD", ch)
    if decomposed != ch:
        parts = [translit_char(c, latin1) for c in decomposed if not unicodedata.combining(c)]
        if all(p is not None for p in parts):
            return "".join(parts)
    if unicodedata.combining(ch):
        return ""
    return None


def translit(text, latin1):
    parts = [translit_char(c, latin1) for c in text]
    if any(p is None for p in parts):
        return None
    return "".join(parts)


# --------------------------------------------------------------------------
# Writing


def name(s):
    """A name token: bare when that reads back unchanged, else between angle brackets."""
    if s and re.fullmatch(r"[!-~]+", s) and not re.search(r"[()%<`\"'0-9]", s[0]) and ")" not in s:
        return s
    if ">" in s:
        sys.exit("cannot write name " + s)
    return "<" + s + ">"


def codes(data):
    if len(data) == 1:
        return str(data[0])
    return "(" + " ".join(str(b) for b in data) + ")"


def symlist(names):
    if len(names) == 1:
        return name(names[0])
    return "(" + " ".join(name(n) for n in names) + ")"


HEADER = "%% Written by data/gen/generate.py from TeX Live's encoding files; do not edit.\n"


def write(fname, lines):
    with open(os.path.join(OUT_DIR, fname), "w", encoding="utf-8") as f:
        f.write(HEADER)
        f.write("\n".join(lines))
        f.write("\n")


# Font families named without their sizes. A font that neither an entry of
# its own nor its coding scheme gives an encoding takes the one of the entry
# for its name without the digits that end it (larm1095: larm), so one entry
# serves a family whose fonts share an encoding, which keeps the names within
# the 65535 bytes of text that a parameter file's strings may hold. A family
# is named so only where that cannot change what a font reads as: every font
# of that name and digits (listed, or installed here) has the same encoding,
# and no font, listed or installed, has the family's name itself.


def family_of(font):
    stem = font.rstrip("0123456789")
    return stem if stem and stem != font else None


def scheme_encoding(path):
    """The encoding a font's coding scheme selects (exactly, else in any
    letter case), or None."""
    scheme = tfm_file_scheme(path) or ""
    for same in (lambda s: s == scheme, lambda s: s.upper() == scheme.upper()):
        for ident, _, _, schemes, _ in ENCODINGS:
            if any(same(s) for s in schemes):
                return ident
    return None


def fonts_by_family():
    """ident -> its font list with families of two or more fonts replaced
    by the family's name."""
    first = {}                      # font -> the encoding that lists it first
    for ident, _, _, _, fonts in ENCODINGS:
        for f in fonts:
            first.setdefault(f, ident)
    installed = {}
    for f, _, path in ls_r_tfm_files():
        installed.setdefault(f, path)
    members = {}
    for f in set(first) | set(installed):
        if family_of(f):
            members.setdefault(family_of(f), set()).add(f)
    # A font whose coding scheme gives another encoding keeps its own entry:
    # the scheme comes before the family.
    by_scheme = {f: scheme_encoding(installed[f]) for f in first if f in installed}
    usable = {fam for fam, fs in members.items()
              if len(fs) > 1 and fam not in first and fam not in installed
              and all(f in first and by_scheme.get(f) in (None, first[f]) for f in fs)
              and len({first[f] for f in fs}) == 1}
    result = {}
    for ident, _, _, _, fonts in ENCODINGS:
        listed = []
        for f in fonts:
            if first[f] != ident:
                continue
            entry = family_of(f) if family_of(f) in usable else f
            if entry not in listed:
                listed.append(entry)
        result[ident] = listed
    return result


# encodings.par: one layout per encoding, named by its coding schemes, and
# font tables for the fonts that share a coding scheme with another layout.
FONT_ENTRIES = fonts_by_family()
lines = []
for ident, comment, slots, layouts, fonts in ENCODINGS:
    fonts = FONT_ENTRIES[ident]
    lines.append("")
    lines.append("% " + comment)
    entries = ["  (%d %s)" % (c, symlist([n] if isinstance(n, str) else list(n))) for c, n in enumerate(slots) if n]
    base = "enc-" + ident
    lines.append("(layout %s" % name(base))
    lines.extend(entries)
    lines.append(")")
    seen = set()
    for lay in layouts:
        if lay in seen:
            continue
        seen.add(lay)
        lines.append("(layout %s %s)" % (name(lay), name(base)))
    # As few statements as the compiler's limit of 256 names a list allows:
    # it writes a copy of the layout's record for each font statement.
    for start in range(0, len(fonts), 256):
        chunk = fonts[start:start + 256]
        rows = [" ".join(name(f) for f in chunk[i:i + 8]) for i in range(0, len(chunk), 8)]
        lines.append("(font (%s) %s)" % ("\n      ".join(rows), name(base)))
write("encodings.par", lines)

# output.par: DEFAULT (UTF-8), latin1, ascii.
RESERVED_TEXTS = [("NEWLINE", "\n"), ("WORDSPACE", " "), ("NEWPAGE", "\n\f"), ("START", ""), ("END", ""),
                  ("NONLETTER", " ")]


def output_table(tname, encode):
    out = ["", "(output %s" % tname]
    for sym, text in RESERVED_TEXTS + sorted(texts.items()):
        data = encode(text)
        if data is None:
            continue
        line = "  (%s %s)" % (name(sym), codes(data) if data else "()")
        shown = bytes(data).decode("utf-8", "replace") if tname == "DEFAULT" else None
        if shown and all(unicodedata.category(c)[0] not in "CZM" for c in shown):
            line += "  % " + shown
        out.append(line)
    out.append(")")
    return out


lines = ["% Output tables: DEFAULT writes UTF-8; latin1 and ascii transliterate what",
         "% they cannot write (a symbol without a text there prints as its <name>)."]
lines += output_table("DEFAULT", lambda t: list(t.encode("utf-8")))
lines += output_table("latin1", lambda t: None if translit(t, True) is None else list(translit(t, True).encode("latin-1")))
lines += output_table("ascii", lambda t: None if translit(t, False) is None else list(translit(t, False).encode("ascii")))
write("output.par", lines)

# letters.par: every symbol whose text is made of letters, plus the two reserved
# symbols that letters-only mode must let through (see plain.par).
# (a letter may carry combining accents: x followed by U+0302 is a letter)
letters = sorted(n for n, t in texts.items() if t and unicodedata.category(t[0]) in ("Lu", "Ll", "Lt", "Lo")
                 and all(unicodedata.category(c) in ("Lu", "Ll", "Lt", "Lo", "Mn") for c in t)
                 # Devanagari vowel signs are spacing marks (Mc), the eyelash ra ends in a joiner;
                 # Bengali's are too; Tibetan vowel signs and subjoined letters are marks (Mn).
                 or t and all(("\u0900" <= c <= "\u09ff" or "\u0f40" <= c <= "\u0fbc")
                              and unicodedata.category(c) in ("Lo", "Mn", "Mc")
                              or c == "\u200d" for c in t))
# Apostrophes count as letters, so that -l keeps "doesn't" in one piece for a
# spell checker (which also takes a closing single quote in its stride).
letters = sorted(letters + ["quoteright", "quotesingle"])
lines = ["% Letters: every symbol whose text consists of letters, and the apostrophes",
         "% (quoteright, quotesingle), so that -l keeps words like doesn't whole;",
         "% START and NONLETTER pass letters-only mode unchanged."]
lines.append("(letters START NONLETTER")
for i in range(0, len(letters), 10):
    lines.append("  " + " ".join(name(n) for n in letters[i:i + 10]))
lines.append(")")
write("letters.par", lines)

# conversion.par
# Symbols that begin a rule are not merged into a NONLETTER before them: an
# accent glyph after a parenthesis must still compose with its letter.
rule_starts = {i[0] for i, _ in compose_rules + ligature_rules + deva_rules + TIBETAN_RULES + BENGALI_RULES + MONTEX_RULES} | {"hyphen", "hyphen.cap", "hyphen.tt", "hyphen.soft",
                                                                   "hyphen.tt.word", "pagebreak.deferred"}
non_letters = sorted(n for n in texts if n not in letters and n not in rule_starts)
upper = sorted(n for n in letters if len(texts[n]) == 1 and texts[n].isupper() and ord(texts[n]) < 0x250)
lower = sorted(n for n in letters if texts[n][0].islower())
rule_lines = lambda rules: ["  (%s %s)" % (symlist(i), symlist(o) if o else "()") for i, o in rules]
lines = ["% Conversion tables: raw rewrites nothing; hyphens composes letters and",
         "% keeps line-end hyphens; DEFAULT also joins words hyphenated at a line end.",
         "",
         "(conversion raw)",
         "",
         "(conversion hyphens",
         "  % The text starts on a new line: no empty first line.",
         "  ((START NEWLINE) ())",
         "  % Letters-only mode puts NONLETTER (a blank) in the place of every",
         "  % symbol that is no letter, when that symbol leaves a level; these rules",
         "  % merge it with the spaces and non-letters that follow, so that words",
         "  % come out separated by one blank. NONLETTER never occurs otherwise.",
         "  ((NONLETTER WORDSPACE) NONLETTER)",
         "  % A non-letter that starts a rule becomes NONLETTER only after the",
         "  % NONLETTER before it has left; merging the two here keeps the next",
         "  % level from having to do it (a line of dashes would otherwise add a",
         "  % level per dash, each of which every later symbol goes through).",
         "  ((NONLETTER NONLETTER) NONLETTER)",
         "  ((NONLETTER NEWLINE) NEWLINE)",
         "  ((NONLETTER NEWPAGE) NEWPAGE)",
         "  ((NONLETTER END) END)",
         ] + ["  ((NONLETTER %s) NONLETTER)" % name(n) for n in non_letters] + [
         "  % Ligatures become their letters.",
         ] + rule_lines(ligature_rules) + [
         "  % An accent glyph before a letter (the cedilla and ogonek after most",
         "  % letters) makes the accented letter; the stroke of OT1 makes l-slash;",
         "  % a percent sign with extra zeros makes the per-mille signs.",
         ] + rule_lines(compose_rules) + ([
         "  % Devanagari: the short i moves after its cluster, the repha before it",
         "  % (one step per rule, see data/gen/generate.py); two glyphs that make an",
         "  % independent vowel make it.",
         ] + rule_lines(deva_rules) if deva_rules else []) + ([
         "  % Tibetan: no word space after a tsheg or a vowel sign (see",
         "  % data/gen/generate.py).",
         ] + rule_lines(TIBETAN_RULES) if TIBETAN_RULES else []) + ([
         "  % Bengali: the signs i, e and ai move after their cluster; e and the",
         "  % a-kar or the au length mark after the cluster make o and au.",
         ] + rule_lines(BENGALI_RULES) if BENGALI_RULES else []) + ([
         "  % Mongolian and Manchu: the crown that starts a word is the letter e",
         "  % only when no vowel follows it.",
         ] + rule_lines(MONTEX_RULES) if MONTEX_RULES else []) + [
         ")",
         "",
         "(conversion DEFAULT hyphens",
         "  % A hyphen at a line end before a small letter (or before an accent that",
         "  % starts one) is the hyphen of a word broken across lines: drop it and the",
         "  % line break. The letter has to be part of the rule, since a level decides",
         "  % only when a symbol without a transition arrives; a hyphen at a line end",
         "  % before anything else stays.",
         ]
starters = lower + [a for a in ACCENTS if a in symbols] + ["suppress"]
for s in starters:
    lines.append("  ((hyphen NEWLINE %s) %s)" % (name(s), name(s)))
lines += ["  % A hyphen that the adaptive spacing knows TeX put at the line end goes",
          "  % with the line break whatever follows.",
          "  ((hyphen.soft NEWLINE) ())"]
lines += ["  % In a word of capitals the hyphen follows a capital and the next line",
          "  % starts with one; a hyphen after a capital before a small letter (GPL-",
          "  % covered) belongs to the text. Marking the hyphen after a capital keeps",
          "  % the rules few: one per capital here and one per capital below."]
for s in upper:
    lines.append("  ((%s hyphen) (%s hyphen.cap))" % (name(s), name(s)))
for s in upper:
    lines.append("  ((hyphen.cap NEWLINE %s) %s)" % (name(s), name(s)))
lines += ["  % Plain TeX hyphenates typewriter fonts too (LaTeX does not). A typewriter",
          "  % hyphen is joined only between small letters, so that code such as i--",
          "  % at a line end keeps its hyphens."]
for s in lower:
    lines.append("  ((%s hyphen.tt) (%s hyphen.tt.word))" % (name(s), name(s)))
for s in starters:
    lines.append("  ((hyphen.tt.word NEWLINE %s) %s)" % (name(s), name(s)))
lines += ["  % A word hyphenated across a page break with nothing between the pages",
          "  % (no page number or running head): the word is joined and the page",
          "  % break moves behind it, one symbol at a time, to the next space or line",
          "  % break, where it becomes a page break and a line break again."]
for s in starters:
    lines.append("  ((hyphen NEWPAGE NEWLINE %s) (%s pagebreak.deferred))" % (name(s), name(s)))
for s in upper:
    lines.append("  ((hyphen.cap NEWPAGE NEWLINE %s) (%s pagebreak.deferred))" % (name(s), name(s)))
for s in starters:
    lines.append("  ((hyphen.tt.word NEWPAGE NEWLINE %s) (%s pagebreak.deferred))" % (name(s), name(s)))
lines.append("  ((pagebreak.deferred WORDSPACE) (NEWPAGE NEWLINE))")
lines.append("  ((pagebreak.deferred NEWLINE) (NEWPAGE NEWLINE))")
lines.append("  ((pagebreak.deferred NEWPAGE) (NEWPAGE NEWLINE NEWPAGE))")
lines.append("  ((pagebreak.deferred END) (NEWPAGE END))")
for s in sorted(texts):
    if s != "pagebreak.deferred":
        lines.append("  ((pagebreak.deferred %s) (%s pagebreak.deferred))" % (name(s), name(s)))
lines.append(")")
write("conversion.par", lines)

sys.stderr.write("%d encodings, %d symbols, %d letters, %d composition rules\n"
                 % (len(ENCODINGS), len(texts), len(letters), len(compose_rules)))
