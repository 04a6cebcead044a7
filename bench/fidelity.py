#!/usr/bin/env python3
"""Text fidelity of wordsift against catdvi, dvi2tty and pdftotext.

Typesets known texts in several setups, converts each DVI file back to text
with every tool, and prints word-level recall, precision and F1 against the
text that was typeset.

Texts: the GPL version 3 (English) and, for accented letters, translated
program messages of the installed system (German, French, Spanish, Polish,
Czech, Portuguese, Swedish), read from /usr/share/locale/*/LC_MESSAGES/*.mo.

Setups: plain TeX with Computer Modern (OT1, accents built from accent
glyphs), LaTeX with T1 and Latin Modern, LaTeX with T1 PostScript fonts
(Times through mathptmx), and typewriter text: plain TeX \\tt (OT1 cmtt) and
LaTeX \\ttfamily (T1). Pages have no page numbers.

Other scripts and fonts, each with the messages of its own language: Russian,
Ukrainian and Bulgarian in LaTeX with T2A and the default (LH) fonts, Greek
with LGR (cbfonts), Vietnamese with T5 (vntex), Latvian and Turkish in LaTeX
with T1 and in plain TeX (accents built from glyphs), Hebrew with cjhebrew,
Hindi typed in the Velthuis transliteration and set through devnag; the English and Latin
texts with txfonts, interleaved with symbols of the symbol fonts (latexsym,
wasysym, stmaryrd, amssymb) or with dingbats and marvosym pictograms, and as
a WEB program woven by weave (commentary, code and strings in the cmtex
font). A setup whose packages or texts are missing is skipped.

More set-ups, for the adaptive spacing: plain TeX \\raggedright around
typewriter text, LaTeX \\ttfamily with stretchable spaces, all-capital
paragraphs, verbatim, an amsart paper with inline and display math (where
the share of formulas whose letters stay together is counted as well), OT1
accents in LaTeX, footnotes, two columns, and running heads with page
numbers. wordsift runs in both spacing modes (ws classic, ws adaptive).
Both errors of line-end hyphens are counted: compounds whose hyphen was
removed, and words left split by a hyphen that TeX added.

Words are the runs of letters and digits after Unicode NFKC
normalisation, counted as a bag: recall = common / words typeset, precision =
common / words output. Every tool's output goes through the same
normalisation. pdftotext reads the same DVI file converted by dvipdfmx.

Usage: bench/fidelity.py [--wordsift PATH] [--zelmardir DIR] [--keep DIR] [--word-space F]
                         [--only WORD[,WORD...]]
(defaults: build/wordsift and build, relative to the repository; --only runs
the setups whose label contains one of the words, such as --only T2A,Greek).
"""

import argparse
import collections
import gettext
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# --------------------------------------------------------------------------
# Source texts


def gpl_text():
    with open("/usr/share/common-licenses/GPL-3", encoding="utf-8") as f:
        return f.read()


PRINTF = re.compile(r"%[-+ #0-9.*'hlLqjzt]*[a-zA-Z%]|\\[a-z]|<[^>]*>|\$\{?\w+\}?|`[^']*'")


def locale_text(lang, limit_words=2500):
    """Sentences from the translated messages of one language, in a fixed order."""
    pieces = []
    words = 0
    for path in sorted(glob.glob("/usr/share/locale/%s/LC_MESSAGES/*.mo" % lang)):
        try:
            with open(path, "rb") as f:
                catalog = gettext.GNUTranslations(f)._catalog
        except Exception:
            continue
        for key in sorted(catalog, key=str):
            msg = catalog[key]
            if not isinstance(msg, str) or "\n" in msg.strip():
                continue
            msg = PRINTF.sub(" ", msg).strip()
            n = len(msg.split())
            # Whole sentences of ordinary words only (Devanagari's vowel
            # signs and viramas are marks, which \w does not match).
            if n < 6 or not re.fullmatch(r"[\w\u0900-\u097f ,.;:!?()'\"«»„“”‘’–-]+", msg):
                continue
            if sum(c.isdigit() for c in msg) > 0:
                continue
            pieces.append(msg)
            words += n
            if words >= limit_words:
                return "\n\n".join(pieces)
    return "\n\n".join(pieces)


# --------------------------------------------------------------------------
# Making TeX sources

PLAIN_ACCENTS = {"\u0301": "\\'", "\u0300": "\\`", "\u0302": "\\^", "\u0308": '\\"', "\u0303": "\\~",
                 "\u0304": "\\=", "\u0306": "\\u", "\u030c": "\\v", "\u030b": "\\H", "\u0327": "\\c",
                 "\u0307": "\\.", "\u030a": "\\accent23 "}
PLAIN_LETTERS = {"ß": "{\\ss}", "æ": "{\\ae}", "Æ": "{\\AE}", "œ": "{\\oe}", "Œ": "{\\OE}", "ø": "{\\o}",
                 "Ø": "{\\O}", "ł": "{\\l}", "Ł": "{\\L}", "å": "{\\aa}", "Å": "{\\AA}"}
ASCII_ESCAPES = {"\\": "$\\backslash$", "{": "$\\{$", "}": "$\\}$", "$": "\\$", "&": "\\&", "#": "\\#",
                 "^": "\\^{}", "_": "\\_{}", "%": "\\%", "~": "\\~{}", "<": "$<$", ">": "$>$", "|": "$|$"}
LATEX_ESCAPES = dict(ASCII_ESCAPES, **{"\\": "\\textbackslash{}", "^": "\\textasciicircum{}",
                                        "~": "\\textasciitilde{}", "<": "\\textless{}", ">": "\\textgreater{}",
                                        "|": "\\textbar{}", "{": "\\{", "}": "\\}", '"': "\\textquotedbl{}"})
# Punctuation that the plain TeX fonts can show.
PLAIN_PUNCT = {"“": "``", "”": "''", "‘": "`", "’": "'", "–": "--", "—": "---", '"': "''"}


def plain_char(ch):
    """TeX for one character in plain TeX with OT1 fonts, or None."""
    if ch in ASCII_ESCAPES:
        return ASCII_ESCAPES[ch]
    if ch in PLAIN_PUNCT:
        return PLAIN_PUNCT[ch]
    if ord(ch) < 128:
        return ch
    if ch in PLAIN_LETTERS:
        return PLAIN_LETTERS[ch]
    d = unicodedata.normalize("NFD", ch)
    if len(d) == 2 and d[0].isascii() and d[0].isalpha() and d[1] in PLAIN_ACCENTS:
        base = {"i": "\\i ", "j": "\\j "}.get(d[0], d[0]) if d[1] not in "\u0327" else d[0]
        if d[1] == "\u030a":     # \accent needs the character itself, not a group
            return "{\\accent23 %s}" % base
        return "{%s%s}" % (PLAIN_ACCENTS[d[1]], "{%s}" % base.strip())
    return None


def plain_tt_char(ch):
    """As plain_char, for cmtt: its slots 95, 125 and 32 hold the underscore,
    a brace and the visible space, so TeX's dot and double acute accents and
    its l-slash come out as other glyphs there; such letters are left out."""
    if ch in "\\{}$&#^_%~":          # the typewriter fonts have these characters
        return "\\char%d " % ord(ch)
    if ch in "<>|\"":
        return ch
    tex = plain_char(ch)
    if tex and re.search(r"\\[.H]|\\[lL]\}", tex):
        return None
    return tex


def t1_char(ch):
    if ch in LATEX_ESCAPES:
        return LATEX_ESCAPES[ch]
    if ord(ch) < 128 or 0xa0 <= ord(ch) <= 0x17f or ch in "“”„‘’–—«»…":
        return ch
    return None


def representable_text(text, to_tex):
    """The text reduced to what the setup can typeset: a word with a letter the
    fonts lack is dropped, other characters it lacks become blanks. Returns
    (reference text, TeX body)."""
    ref_pars, tex_pars = [], []
    for par in re.split(r"\n\s*\n", text):
        ref_words, tex_words = [], []
        for word in par.split():
            chars = [to_tex(c) for c in word]
            if any(t is None and c.isalnum() for c, t in zip(word, chars)):
                continue
            ref_words.append("".join(c if t is not None else " " for c, t in zip(word, chars)))
            tex_words.append("".join(t if t is not None else " " for t in chars))
        if ref_words:
            ref_pars.append(" ".join(ref_words))
            tex_pars.append(" ".join(tex_words))
    return "\n\n".join(ref_pars), "\n\n".join(tex_pars)


def plain_document(body):
    return "\\nopagenumbers\n\\hsize=6in \\vsize=8.5in\n" + body + "\n\\bye\n"


def plain_tt_document(body):
    return "\\nopagenumbers\n\\hsize=6in \\vsize=8.5in \\ttraggedright\n" + body + "\n\\bye\n"


def latex_document(body, preamble="", typewriter=False):
    start = "\\ttfamily\\raggedright\n" if typewriter else ""
    return ("\\documentclass{article}\n\\usepackage[T1]{fontenc}\n" + preamble +
            "\\pagestyle{empty}\n\\begin{document}\n" + start + body + "\n\\end{document}\n")


def script_char(low, high, extra=""):
    """TeX for one character in a LaTeX document read as UTF-8 whose font
    encoding has the letters from low to high (and extra)."""
    def to_tex(ch):
        if ch in LATEX_ESCAPES:
            return LATEX_ESCAPES[ch]
        if ord(ch) < 128 or low <= ch <= high or ch in extra or ch in "«»–—":
            return ch
        return None
    return to_tex


def greek_char(ch):
    if ch.isascii() and ch.isalpha():
        return None
    return script_char("\u0370", "\u03ff")(ch)


# Hebrew with cjhebrew: the letters are typed in its transliteration (the
# ASCII slots of its fonts; the final forms by their own capitals, since the
# fonts make them by themselves only at the end of a \<...>) inside \<...>,
# which TeX sets right to left; the text around stays Latin.
HEBREW_TRANSLITERATION = {
    "א": "'", "ב": "b", "ג": "g", "ד": "d", "ה": "h", "ו": "w", "ז": "z", "ח": "x", "ט": "T", "י": "y",
    "כ": "k", "ך": "K", "ל": "l", "מ": "m", "ם": "M", "נ": "n", "ן": "N", "ס": "s", "ע": "`", "פ": "p",
    "ף": "P", "צ": "v", "ץ": "V", "ק": "q", "ר": "r", "ש": "/s", "ת": "t"}


def hebrew_char(ch):
    if ch in HEBREW_TRANSLITERATION:
        return "\x01" + HEBREW_TRANSLITERATION[ch] + "\x02"
    return t1_char(ch) if ch.isascii() else None


def hebrew_islands(reference, body):
    """Runs of Hebrew letters, with the spaces between them, become one
    \\<...> each: a phrase is set right to left as a whole. Messages whose
    translators stored them in visual order (a word begins with a final
    letter) are left out: the fonts would end their last word with a final
    letter the message does not have."""
    kept_ref, kept_body = [], []
    for ref_par, body_par in zip(reference.split("\n\n"), body.split("\n\n")):
        if re.search(r"(^|[^\u05d0-\u05ea])[\u05da\u05dd\u05df\u05e3\u05e5]", ref_par):
            continue
        kept_ref.append(ref_par)
        kept_body.append(re.sub("\x02( *)\x01", lambda m: m.group(1), body_par))
    body = "\n\n".join(kept_body)
    return "\n\n".join(kept_ref), body.replace("\x01", "\\<").replace("\x02", ">")


def hebrew_document(body):
    return ("\\documentclass{article}\n\\usepackage{cjhebrew}\n\\pagestyle{empty}\n\\begin{document}\n%s\n"
            "\\end{document}\n" % body)


# Devanagari with the velthuis package: runs of Devanagari are typed in the
# Velthuis transliteration inside {\\dn ...}, which devnag turns into TeX
# for the velthuis fonts; the text around stays Latin (T1). The
# transliteration is written here from the characters, independently of
# wordsift's tables.
VELTHUIS_CONSONANTS = dict(zip(
    "कखगघङचछजझञटठडढणतथदधनपफबभमयरलवशषसहळ",
    ["k", "kh", "g", "gh", '"n', "c", "ch", "j", "jh", "~n", ".t", ".th", ".d", ".dh", ".n", "t", "th", "d",
     "dh", "n", "p", "ph", "b", "bh", "m", "y", "r", "l", "v", '"s', ".s", "s", "h", "L"]))
VELTHUIS_NUKTA = {"क": "q", "ख": ".kh", "ग": ".g", "ज": "z", "फ": "f", "ड": "R", "ढ": "Rh"}
VELTHUIS_VOWELS = dict(zip("अआइईउऊऋॠऌएऐओऔऑ",
                           ["a", "aa", "i", "ii", "u", "uu", ".r", ".rr", ".l", "e", "ai", "o", "au", "~o"]))
VELTHUIS_SIGNS = dict(zip("ािीुूृॄेैोौॉॅ", ["aa", "i", "ii", "u", "uu", ".r", ".rr", "e", "ai", "o", "au", "~o", "~a"]))
VELTHUIS_MARKS = {"ं": ".m", "ँ": "/", "ः": ".h", "ऽ": ".a", "।": "|", "॥": "||", " ": " "}


def velthuis(text):
    """The Velthuis transliteration of a run of Devanagari, or None where it
    has a character the transliteration here does not write."""
    chars = unicodedata.normalize("NFD", text)
    out = []
    ends_in_vowel = False      # a vowel that a following vowel letter would run into
    i = 0
    while i < len(chars):
        c = chars[i]
        if c in VELTHUIS_CONSONANTS:
            nukta = i + 1 < len(chars) and chars[i + 1] == "\u093c"
            if nukta and c not in VELTHUIS_NUKTA:
                return None
            letters = VELTHUIS_NUKTA[c] if nukta else VELTHUIS_CONSONANTS[c]
            # A dead consonant before h would make an aspirate (k h: kh).
            if out and out[-1] == "{}dead" and letters[0] == "h":
                out[-1] = "{}"
            elif out and out[-1] == "{}dead":
                out.pop()
            out.append(letters)
            i += 2 if nukta else 1
            following = chars[i] if i < len(chars) else ""
            if following == "\u094d":
                out.append("{}dead")
                i += 1
                ends_in_vowel = False
            elif following in VELTHUIS_SIGNS:
                out.append(VELTHUIS_SIGNS[following])
                i += 1
                ends_in_vowel = True
            else:
                out.append("a")
                ends_in_vowel = True
            continue
        if out and out[-1] == "{}dead":
            out.pop()
        if c in VELTHUIS_VOWELS:
            out.append(("{}" if ends_in_vowel else "") + VELTHUIS_VOWELS[c])
            ends_in_vowel = True
        elif c in VELTHUIS_MARKS:
            out.append(VELTHUIS_MARKS[c])
            ends_in_vowel = c not in " |॥"
        else:
            return None
        i += 1
    if out and out[-1] == "{}dead":
        out.pop()
    return "".join(out)


def devanagari_char(ch):
    if "\u0900" <= ch <= "\u097f":
        return "\x01" + ch + "\x02"
    return t1_char(ch) if ch.isascii() else None


def devanagari_islands(reference, body):
    """Runs of Devanagari, with the spaces between them, become one {\\dn
    ...} each; words the transliteration here cannot write are left out."""
    kept_ref, kept_body = [], []
    for ref_par, body_par in zip(reference.split("\n\n"), body.split("\n\n")):
        ref_words, body_words = [], []
        for ref_word, body_word in zip(ref_par.split(" "), body_par.split(" ")):
            runs = re.findall("\x01(.)\x02", body_word)
            if runs and velthuis("".join(runs)) is None:
                continue
            ref_words.append(ref_word)
            body_words.append(body_word)
        if not ref_words:
            continue
        kept_ref.append(" ".join(ref_words))
        joined = re.sub("\x02( *)\x01", lambda m: m.group(1), " ".join(body_words))
        kept_body.append(re.sub("\x01([^\x02]*)\x02", lambda m: "{\\dn " + velthuis(m.group(1)) + "}", joined))
    return "\n\n".join(kept_ref), "\n\n".join(kept_body)


def devanagari_document(body):
    return ("\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{devanagari}\n\\pagestyle{empty}\n"
            "\\begin{document}\n%s\n\\end{document}\n" % body)


def babel_document(encoding, language, needs=()):
    def document(body):
        return ("\\documentclass{article}\n\\usepackage[%s]{fontenc}\n\\usepackage[utf8]{inputenc}\n"
                "\\usepackage[%s]{babel}\n\\pagestyle{empty}\n\\begin{document}\n%s\n\\end{document}\n"
                % (encoding, language, body))
    return document


# Symbols of the symbol fonts, set between the words of a text (one after
# every few words); they are no words, so they must not break or hide any.
SYMBOLS = ["$\\mho$", "$\\Box$", "\\male{}", "\\female{}", "\\smiley{}", "$\\llbracket$", "$\\rrbracket$",
           "$\\lightning$", "$\\varoast$", "$\\leadsto$", "$\\lozenge$", "$\\checkmark$", "$\\because$",
           "\\Square{}", "\\CheckedBox{}", "\\sun{}", "$\\multimap$", "$\\Join$"]


# Dingbats (pifont) and marvosym pictograms, likewise.
PICTOGRAMS = ["\\ding{51}", "\\ding{55}", "\\Letter{}", "\\ding{43}", "\\Telefon{}", "\\EUR{}", "\\ding{72}",
              "\\Smiley{}", "\\Sun{}", "\\ding{41}", "\\Aries{}", "\\Female{}"]


def symbol_document(body, symbols=SYMBOLS, packages="latexsym,amssymb,wasysym,stmaryrd"):
    words = body.split(" ")
    for i in range(len(words) - 1, 0, -7):
        words.insert(i, symbols[i % len(symbols)])
    return latex_document(" ".join(words), "\\usepackage{%s}\n" % packages)


PLAIN_EXTRA_LETTERS = {"ı": "{\\i}"}


def plain_char_dotless(ch):
    """As plain_char, with the dotless i of Turkish."""
    return PLAIN_EXTRA_LETTERS.get(ch) or plain_char(ch)


def web_char(ch):
    """A character of WEB commentary: as in plain TeX, without WEB's own
    control characters."""
    if ch in "@|":
        return None
    return plain_char(ch)


def web_document(body):
    """A WEB program: each paragraph a section, every section with a line of
    code that writes its first words as a string. Headlines are emptied and
    the index and list of section names are cut from the woven file (see
    weave_reference), so that the text is commentary, code and strings."""
    out = ["\\def\\title{GPL}\\def\\lheader{\\hfil}\\def\\rheader{\\hfil}"]
    for par in body.split("\n\n"):
        string = " ".join(w for w in par.split()[:6] if re.fullmatch(r"[A-Za-z]+", w))
        out.append("@ " + par + "\n@p write_ln('" + string + "');\n")
    return "\n".join(out)


def web_reference(reference):
    """The words of web_document's output: each section's number, its
    commentary, and its line of code (write, ln and the string)."""
    out = []
    for n, par in enumerate(reference.split("\n\n"), 1):
        string = " ".join(w for w in par.split()[:6] if re.fullmatch(r"[A-Za-z]+", w))
        out.append("%d. %s write ln %s" % (n, par, string))
    return "\n\n".join(out)


def plain_raggedright_tt_document(body):
    """plain TeX's \\raggedright (its \\spaceskip a third of an em of the
    roman font, narrower than the typewriter font's own space) around
    typewriter text."""
    return "\\nopagenumbers\n\\hsize=6in \\vsize=8.5in \\raggedright\\tt\n" + body + "\n\\bye\n"


def plain_capitals_document(body):
    """Every paragraph in capitals, justified in a narrow measure, so that
    spaces after capitals (space factor 999) shrink fully."""
    pars = ["\\uppercase{%s}" % p for p in body.split("\n\n")]
    return ("\\nopagenumbers\n\\hsize=2.6in \\vsize=8.5in \\tolerance=10000\n" + "\n\n".join(pars) +
            "\n\\bye\n")


def latex_stretchable_tt_document(body):
    """LaTeX typewriter text, justified, its font's space made to stretch and
    shrink by a third of an em."""
    return ("\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\pagestyle{empty}\n\\begin{document}\n"
            "\\ttfamily\\fontdimen3\\font=.33em \\fontdimen4\\font=.33em\n" + body + "\n\\end{document}\n")


def verbatim_lines(text, width=60):
    """The reference text as lines of at most width characters."""
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = line + " " + word if line else word
    if line:
        lines.append(line)
    return lines


def latex_verbatim_document(body):
    """The text in verbatim environments (small typewriter type)."""
    return ("\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\pagestyle{empty}\n\\begin{document}\n"
            "\\small\n\\begin{verbatim}\n" + "\n".join(verbatim_lines(body)) +
            "\n\\end{verbatim}\n\\end{document}\n")


def verbatim_char(ch):
    return ch if 32 < ord(ch) < 127 and ch not in "\\" else None


def latex_ot1_document(body):
    return ("\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n\\pagestyle{empty}\n"
            "\\begin{document}\n" + body + "\n\\end{document}\n")


def ot1_char(ch):
    """LaTeX with OT1 fonts: the accented letters of plain TeX, through the
    same accent commands."""
    if ch in LATEX_ESCAPES:
        return LATEX_ESCAPES[ch]
    return plain_char(ch)


def footnote_document(body, twocolumn=False):
    """LaTeX with a footnote after every tenth word (set apart in the
    reference: the mark is a word of its own, in the text and before the
    note)."""
    return ("\\documentclass%s{article}\n\\usepackage[T1]{fontenc}\n\\pagestyle{empty}\n"
            "\\begin{document}\n" % ("[twocolumn]" if twocolumn else "") + body + "\n\\end{document}\n")


def with_footnotes(reference, body):
    """Footnotes into a reference text and its TeX body: after every tenth
    word, \\footnote{Note N of the text.}; the reference has the mark
    twice, in the text and before the note."""
    ref_words, tex_words = reference.split(" "), body.split(" ")
    if len(ref_words) != len(tex_words):
        return reference, body
    n = 0
    for i in range(9, len(ref_words), 10):
        if "\n" in ref_words[i] or "\n" in tex_words[i]:
            continue
        n += 1
        ref_words[i] += " %d %d Note %d of the text." % (n, n, n)
        tex_words[i] += "\\footnote{Note %d of the text.}" % n
    return " ".join(ref_words), " ".join(tex_words)


def headings_document(body):
    """LaTeX with a running head and page numbers on every page (the
    headings page style of a book): the reference has none of them."""
    return ("\\documentclass{book}\n\\usepackage[T1]{fontenc}\n\\pagestyle{myheadings}\n"
            "\\markboth{Running head of the left pages}{Running head of the right pages}\n"
            "\\begin{document}\n" + body + "\n\\end{document}\n")


# Inline formulas and the text each gives, its symbols together: the math
# set-up's own words, and the cases of the letters-together rate.
FORMULAS = [
    ("abc", "abc"), ("mc^2", "mc2"), ("f(x)", "f(x)"), ("\\det K", "det K"), ("\\liminf x", "lim inf x"),
    ("a \\bmod 256", "a mod 256"), ("xyz", "xyz"), ("g(t)", "g(t)"), ("\\sin x", "sin x"), ("\\log n", "log n"),
    ("ab^2c", "ab2c"), ("p(q)", "p(q)"), ("uv", "uv"), ("x_i", "xi"), ("e^{x}", "ex"), ("h(k)", "h(k)"),
    ("\\exp y", "exp y"), ("\\cos\\theta", "cos θ"), ("rst", "rst"), ("n^2", "n2"),
]


def math_texts(reference, body):
    """A formula after every eighth word, and a display after every
    paragraph (inline and display math of an amsart paper)."""
    ref_pars, tex_pars = [], []
    k = 0
    for ref_par, tex_par in zip(reference.split("\n\n"), body.split("\n\n")):
        ref_words, tex_words = ref_par.split(" "), tex_par.split(" ")
        if len(ref_words) != len(tex_words):
            continue
        for i in range(7, len(ref_words), 8):
            tex, text = FORMULAS[k % len(FORMULAS)]
            k += 1
            ref_words[i] += " " + text
            tex_words[i] += " $%s$" % tex
        ref_pars.append(" ".join(ref_words) + " n k 1 ak bk")
        tex_pars.append(" ".join(tex_words) + "\n\\[ \\sum_{k=1}^{n} \\frac{a_k}{b_k} \\]\n")
    return "\n\n".join(ref_pars), "\n\n".join(tex_pars)


def amsart_document(body):
    return ("\\documentclass{amsart}\n\\usepackage[T1]{fontenc}\n\\pagestyle{empty}\n\\begin{document}\n" +
            body + "\n\\end{document}\n")


def capitals(text):
    """The text as \\uppercase sets it in plain TeX: letters made by macros
    (\\ss, \\aa, \\l, the dotless \\i under an accent) stay as they are."""
    def upper(c):
        tex = plain_char(c) or ""
        return c if c in PLAIN_LETTERS or re.search(r"\\[ij]\b", tex) else c.upper()
    return "".join(upper(c) for c in text)


# (label, engine, character test, document, text[, transform]): text is
# None for the English and Latin texts, or the language of the installed
# messages; transform, when given, changes the reference text and the TeX
# body first.
SETUPS = [
    ("plain TeX, Computer Modern (OT1)", "tex", plain_char, plain_document, None),
    ("LaTeX, T1, Latin Modern", "latex", t1_char, lambda b: latex_document(b, "\\usepackage{lmodern}\n"), None),
    ("LaTeX, T1, Times (mathptmx)", "latex", t1_char, lambda b: latex_document(b, "\\usepackage{mathptmx}\n"), None),
    ("plain TeX, typewriter (OT1 cmtt)", "tex", plain_tt_char, plain_tt_document, None),
    ("LaTeX, T1, typewriter", "latex", t1_char, lambda b: latex_document(b, typewriter=True), None),
    ("LaTeX, T2A, Russian", "latex", script_char("\u0400", "\u04ff"), babel_document("T2A", "russian"), "ru"),
    ("LaTeX, T2A, Ukrainian", "latex", script_char("\u0400", "\u04ff", "’"), babel_document("T2A", "ukrainian"), "uk"),
    ("LaTeX, T2A, Bulgarian", "latex", script_char("\u0400", "\u04ff"), babel_document("T2A", "bulgarian"), "bg"),
    # babel's Greek sets Latin letters as Greek ones: words in Latin letters are left out.
    ("LaTeX, LGR, Greek", "latex", greek_char, babel_document("LGR,T1", "greek"), "el"),
    ("LaTeX, T5, Vietnamese", "latex", script_char("\u00c0", "\u1ef9"), babel_document("T5", "vietnamese"), "vi"),
    ("LaTeX, T1, Latvian", "latex", script_char("\u00c0", "\u017f"), babel_document("T1", "latvian"), "lv"),
    ("plain TeX, Latvian (OT1)", "tex", plain_char, plain_document, "lv"),
    ("LaTeX, T1, Turkish", "latex", script_char("\u00c0", "\u017f"), babel_document("T1", "turkish"), "tr"),
    ("plain TeX, Turkish (OT1)", "tex", plain_char_dotless, plain_document, "tr"),
    ("LaTeX, cjhebrew, Hebrew", "latex", hebrew_char, hebrew_document, "he", hebrew_islands),
    ("LaTeX, velthuis (devnag), Hindi", "devnag", devanagari_char, devanagari_document, "hi", devanagari_islands),
    ("LaTeX, T1, txfonts", "latex", t1_char, lambda b: latex_document(b, "\\usepackage{txfonts}\n"), None),
    ("LaTeX, T1, symbol fonts", "latex", t1_char, symbol_document, None),
    ("LaTeX, T1, dingbats and marvosym", "latex", t1_char,
     lambda b: symbol_document(b, PICTOGRAMS, "pifont,marvosym"), None),
    ("WEB (weave), cmtex strings", "weave", web_char, web_document, "en"),
    ("plain TeX, \\raggedright typewriter", "tex", plain_tt_char, plain_raggedright_tt_document, None),
    ("LaTeX, \\ttfamily stretchable", "latex", t1_char, latex_stretchable_tt_document, None),
    ("plain TeX, all capitals", "tex", plain_char, plain_capitals_document, None, lambda r, b: (capitals(r), b)),
    ("LaTeX, verbatim", "latex", verbatim_char, latex_verbatim_document, None),
    ("amsart, inline and display math", "latex", t1_char, amsart_document, None, math_texts),
    ("LaTeX, OT1 accents", "latex", ot1_char, latex_ot1_document, None),
    ("LaTeX, footnotes", "latex", t1_char, footnote_document, None, with_footnotes),
    ("LaTeX, two columns", "latex", t1_char, lambda b: footnote_document(b, twocolumn=True), None),
    ("LaTeX, running heads and page numbers", "latex", t1_char, headings_document, None),
]

# --------------------------------------------------------------------------
# Scoring


def normalise(text):
    text = unicodedata.normalize("NFKC", text)
    # A Devanagari word keeps its vowel signs and viramas (marks, which \\w
    # does not match), so that their order counts.
    return re.findall(r"(?:[^\W_]|[\u0900-\u0963\u0966-\u097f])+", text)


def score(reference, output):
    ref = collections.Counter(normalise(reference))
    out = collections.Counter(normalise(output))
    common = sum((ref & out).values())
    recall = common / max(1, sum(ref.values()))
    precision = common / max(1, sum(out.values()))
    f1 = 2 * recall * precision / (recall + precision) if recall + precision else 0.0
    return recall, precision, f1


COMPOUND = re.compile(r"([^\W\d_]+)-([^\W\d_]+)")
SPLIT = re.compile(r"([^\W\d_]+)-\s*([^\W\d_]+)")


def hyphen_errors(reference, output):
    """Both errors of line-end hyphens: compounds of the reference (A-B)
    that come out joined (AB, as a word the reference does not have that
    often), and words of the reference that come out split by a hyphen that
    TeX added at a line end (A-B where the reference has AB and no A-B)."""
    ref_words = collections.Counter(normalise(reference))
    out_words = collections.Counter(normalise(output))
    compounds = collections.Counter(m.group(1) + m.group(2) for m in COMPOUND.finditer(reference))
    joined = sum(max(0, min(n, out_words[w] - ref_words[w])) for w, n in compounds.items())
    written = {m.group(1) + "-" + m.group(2) for m in COMPOUND.finditer(reference)}
    split = sum(1 for m in SPLIT.finditer(output)
                if m.group(1) + "-" + m.group(2) not in written and ref_words[m.group(1) + m.group(2)] > 0)
    return joined, split


def formulas_together(reference, output):
    """Of the math set-up's formulas, how many come out with their symbols
    together, as words of their own: (found, typeset), counted per formula
    text as in the reference (no more than it has)."""
    found = typeset = 0
    for text in sorted({t for _, t in FORMULAS}):
        pattern = re.compile(r"(?<!\w)" + re.escape(text) + r"(?!\w)")
        want = len(pattern.findall(reference))
        typeset += want
        found += min(want, len(pattern.findall(output)))
    return found, typeset


def run(argv, cwd, env=None):
    r = subprocess.run(argv, cwd=cwd, capture_output=True, env=env)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--wordsift", default=os.path.join(REPO, "build", "wordsift"))
    ap.add_argument("--zelmardir", default=os.path.join(REPO, "build"))
    ap.add_argument("--keep", help="keep the documents and outputs in this folder")
    ap.add_argument("--word-space", help="pass -w FACTOR to wordsift (default: its own default)")
    ap.add_argument("--only", help="comma-separated words: run only the setups whose label contains one")
    args = ap.parse_args()
    args.wordsift = os.path.abspath(args.wordsift)      # the tools run in the document's folder
    args.zelmardir = os.path.abspath(args.zelmardir)

    setups = SETUPS
    if args.only:
        words = args.only.split(",")
        setups = [s for s in SETUPS if any(w in s[0] for w in words)]
    texts = [("English (GPL-3)", gpl_text())]
    for lang, label in (("de", "German"), ("fr", "French"), ("es", "Spanish"), ("pl", "Polish"),
                        ("cs", "Czech"), ("pt", "Portuguese"), ("sv", "Swedish")):
        t = locale_text(lang)
        if t:
            texts.append((label, t))
    latin_source = "\n\n".join(t for _, t in texts)
    print("Texts: " + ", ".join(label for label, _ in texts) + "; for the other scripts, messages of "
          + ", ".join(sorted({s[4] for s in setups if s[4] and s[4] != "en"})))

    work = args.keep or tempfile.mkdtemp(prefix="fidelity.")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, ZELMARDIR=args.zelmardir)
    have = {tool: shutil.which(tool) for tool in ("catdvi", "dvi2tty", "dvipdfmx", "pdftotext")}

    tools = ["ws classic", "ws adaptive", "catdvi", "dvi2tty", "pdftotext"]
    print()
    print("%-40s %7s  %-11s %7s %9s %7s" % ("setup", "words", "tool", "recall", "precision", "F1"))
    failures = 0
    for si, setup in enumerate(setups):
        label, engine, to_tex, document, lang = setup[:5]
        source = latin_source if lang is None else gpl_text()[:20000] if lang == "en" else locale_text(lang)
        if not source:
            print("%-40s  skipped: no texts in /usr/share/locale/%s" % (label, lang))
            continue
        reference, body = representable_text(source, to_tex)
        if len(setup) > 5:
            reference, body = setup[5](reference, body)
        d = os.path.join(work, "setup%d" % si)
        os.makedirs(d, exist_ok=True)
        if engine in ("weave", "devnag") and not shutil.which(engine):
            print("%-40s  skipped: %s is not installed" % (label, engine))
            continue
        if engine == "weave":
            with open(os.path.join(d, "doc.web"), "w", encoding="utf-8") as f:
                f.write(document(body))
            run(["weave", "doc.web"], d)
            with open(os.path.join(d, "doc.tex"), encoding="utf-8") as f:
                woven = f.read()
            # The index and the list of section names are words of their own.
            with open(os.path.join(d, "doc.tex"), "w", encoding="utf-8") as f:
                f.write(woven.split("\\inx", 1)[0] + "\\bye\n")
            reference, engine = web_reference(reference), "tex"
        elif engine == "devnag":
            with open(os.path.join(d, "doc.dn"), "w", encoding="utf-8") as f:
                f.write(document(body))
            run(["devnag", "doc.dn", "doc.tex"], d)
            engine = "latex"
        else:
            with open(os.path.join(d, "doc.tex"), "w", encoding="utf-8") as f:
                f.write(document(body))
        with open(os.path.join(d, "reference.txt"), "w", encoding="utf-8") as f:
            f.write(reference)
        rc, out, _ = run([engine, "-interaction=batchmode", "doc.tex"], d)
        if not os.path.exists(os.path.join(d, "doc.dvi")):
            with open(os.path.join(d, "doc.log"), encoding="latin-1", errors="replace") as f:
                log = f.read()
            m = re.search(r"File `([^']+)' not found", log)
            if m:
                print("%-40s  skipped: %s is not installed" % (label, m.group(1)))
                continue
            print("%-40s  typesetting failed (see %s/doc.log)" % (label, d))
            failures += 1
            continue
        outputs = {}
        ws = ["-w", args.word_space] if args.word_space else []
        for mode in ("classic", "adaptive"):
            rc, outputs["ws " + mode], err = run([args.wordsift, "-q", "--spacing=" + mode] + ws + ["doc.dvi"], d, env)
            if rc != 0:
                print("%-40s  wordsift --spacing=%s failed: %s" % (label, mode, err.strip()))
        if have["catdvi"]:
            outputs["catdvi"] = run(["catdvi", "doc.dvi"], d)[1]
        if have["dvi2tty"]:
            outputs["dvi2tty"] = run(["dvi2tty", "-q", "-Eu", "-w250", "doc.dvi"], d)[1]
        if have["dvipdfmx"] and have["pdftotext"]:
            run(["dvipdfmx", "-q", "doc.dvi"], d)
            outputs["pdftotext"] = run(["pdftotext", "-enc", "UTF-8", "doc.pdf", "-"], d)[1]
        words = len(normalise(reference))
        best_peer = 0.0
        f1s = {}
        for tool in tools:
            if tool not in outputs:
                print("%-40s %7s  %-11s  (not installed)" % ("", "", tool))
                continue
            with open(os.path.join(d, tool.replace(" ", "-") + ".txt"), "w", encoding="utf-8") as f:
                f.write(outputs[tool])
            r, p, f1 = score(reference, outputs[tool])
            f1s[tool] = f1
            if not tool.startswith("ws "):
                best_peer = max(best_peer, f1)
            joined, split = hyphen_errors(reference, outputs[tool])
            extra = "  hyphens: %d compounds joined, %d words split" % (joined, split)
            if len(setup) > 5 and setup[5] is math_texts:
                found, typeset = formulas_together(reference, outputs[tool])
                extra += "  formulas together %d/%d (%.1f%%)" % (found, typeset, 100.0 * found / max(1, typeset))
            print("%-40s %7s  %-11s %7.4f %9.4f %7.4f%s" % (label if tool == tools[0] else "",
                                                            words if tool == tools[0] else "", tool, r, p, f1,
                                                            extra))
        ours = f1s.get("ws adaptive", 0.0)
        # Where every tool is perfect nobody can be ahead; a tie at 1 passes.
        ok = (ours >= 0.995 and (ours > best_peer or ours == 1.0) and ours >= f1s.get("ws classic", 0.0))
        if not ok:
            failures += 1
        print("%-40s %7s  %-11s %s (target for adaptive: F1 >= 0.995, ahead of every peer, not below classic)"
              % ("", "", "", "ok" if ok else "BELOW TARGET"))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print("\nDocuments and outputs kept in " + work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
