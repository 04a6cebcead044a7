// Large random parameter files against a plain model of their statements.
// The compiler finds tables, pairs, rules, states, productions and
// transitions through indexes; the model keeps plain lists and finds things
// by their whole content, so any index that loses, merges or reorders an
// entry shows up as a difference in the compiled file or the listing.
#include "helpers.h"

#include "wst_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>
#include <utility>

namespace {

using names = std::vector<std::string>;
using encoding = std::array<std::optional<names>, 256>;   // nullopt: code undefined

// Pairs keep the position of a symbol's first appearance, while a later pair for the same symbol
// replaces the text in place (see add_pair).
struct output_table {
    std::string name;
    std::vector<std::pair<std::string, std::string>> pairs;   // symbol, text; first appearance order
};

// The lexicographic order on in, then out, lets a std::set spot exact duplicate rules.
struct rule {
    names in, out;
    bool operator<(const rule &o) const { return std::tie(in, out) < std::tie(o.in, o.out); }
};

// rules keep first-insertion order, and seen drops exact repeats. A rule with the same input but a
// different output is still kept as a second rule.
struct conversion_table {
    std::string name;
    std::vector<rule> rules;
    std::set<rule> seen;
};

// What the statements define, in order of definition.
struct model {
    std::vector<output_table> outputs;
    std::vector<std::pair<std::string, encoding>> layouts;
    // A name repeated in one statement gives two entries, each with the same encoding.
    std::vector<std::pair<std::string, encoding>> fonts;   // one entry per font name
    std::vector<conversion_table> conversions;
};

// Redefinition keeps the first position. For example, (A 65) (B 66) (A 67) gives [(A,"C"),
// (B,"B")].
void add_pair(output_table &t, const std::string &symbol, const std::string &text)
{
    for (auto &p : t.pairs)
        if (p.first == symbol) {
            p.second = text;
            return;
        }
    t.pairs.emplace_back(symbol, text);
}

void add_rule(conversion_table &t, const rule &r)
{
    // Only the first occurrence of an identical rule is recorded.
    if (t.seen.insert(r).second)
        t.rules.push_back(r);
}

// For example, {"a","b"} gives "( a b)" and an empty list gives "()".
std::string list_source(const names &n)
{
    std::string s = "(";
    for (const std::string &x : n)
        s += " " + x;
    return s + ")";
}

struct sizes {
    // Given in this order in the brace lists of the tests. {12, 300, 12, 40, 10, 4, 1200} means 12
    // output tables of 300 items, 12 layouts and 10 font statements of 40 entries, and 4
    // conversions of 1200 rules.
    int outputs, pairs, layouts, entries, font_statements, conversions, rules;
};

// A parameter file of many tables of every kind, with references to earlier
// tables, redefined output entries and codes, and repeated rules; returns
// its text and fills m. Tables of every kind are named t0, t1, ..., so that
// one name stands for tables of several kinds at once.
std::string random_parameter_file(std::mt19937 &rng, const sizes &size, model &m)
{
    // Uses a modulo, so below must be nonzero.
    auto pick = [&rng](std::size_t below) { return static_cast<std::size_t>(rng() % below); };
    auto sym = [&pick](std::size_t alphabet) { return "c" + std::to_string(pick(alphabet)); };
    auto sym_list = [&](std::size_t max_len, std::size_t alphabet) {
        // The length is anywhere from 0 to max_len inclusive.
        names list(pick(max_len + 1));
        for (std::string &x : list)
            x = sym(alphabet);
        return list;
    };
    std::string src;

    for (int t = 0; t < size.outputs; t++) {
        output_table o{"t" + std::to_string(t), {}};
        src += "(output " + o.name;
        for (int i = 0; i < size.pairs; i++) {
            // About one item in 40, from the second table on, references an earlier table.
            // m.outputs holds only earlier tables because o is pushed after its loop. The
            // referenced pairs are merged in their order and override earlier texts.
            if (t > 0 && pick(40) == 0) {
                const output_table &ref = m.outputs[pick(m.outputs.size())];
                src += " " + ref.name;
                for (const auto &p : ref.pairs)
                    add_pair(o, p.first, p.second);
                continue;
            }
            std::string symbol = sym(400), text;
            // The text is 0 to 3 random bytes.
            for (std::size_t k = pick(4); k > 0; k--)
                text += static_cast<char>(pick(256));
            src += " (" + symbol;
            // A one-byte text is sometimes written as a bare number. An empty text is either
            // omitted or written as "()", and both mean the same.
            if (text.size() == 1 && pick(2))
                src += " " + std::to_string(static_cast<unsigned char>(text[0]));
            else if (!text.empty() || pick(2)) {
                src += " (";
                for (char c : text)
                    src += " " + std::to_string(static_cast<unsigned char>(c));
                src += ")";
            }
            src += ")";
            add_pair(o, symbol, text);
        }
        src += ")\n";
        m.outputs.push_back(o);
    }

    // Layout and font items: code entries and references to earlier layouts.
    auto encoding_items = [&](encoding &e) {
        for (int i = 0; i < size.entries; i++) {
            // A referenced layout copies only its defined codes over e. Codes it leaves undefined
            // keep e's own lists. Layouts are all generated before fonts, so font statements may
            // reference any layout.
            if (!m.layouts.empty() && pick(8) == 0) {
                const auto &ref = m.layouts[pick(m.layouts.size())];
                src += " " + ref.first;
                for (unsigned c = 0; c < 256; c++)
                    if (ref.second[c])
                        e[c] = ref.second[c];
                continue;
            }
            // Codes may repeat, and the later entry replaces the earlier. An empty list still
            // defines the code, so it overrides a referenced entry.
            unsigned code = static_cast<unsigned>(pick(256));
            names list = sym_list(3, 300);
            src += " (" + std::to_string(code) + " " + list_source(list) + ")";
            e[code] = list;
        }
    };
    for (int t = 0; t < size.layouts; t++) {
        std::string name = "t" + std::to_string(t);
        encoding e;
        src += "(layout " + name;
        encoding_items(e);
        src += ")\n";
        m.layouts.emplace_back(name, e);
    }
    int font_count = 0;
    for (int t = 0; t < size.font_statements; t++) {
        // Font names are numbered across all statements, so a name is repeated only by the
        // deliberate duplicate below.
        names fonts(1 + pick(3));
        for (std::string &f : fonts)
            f = "t" + std::to_string(font_count++);
        if (pick(3) == 0)
            fonts.push_back(fonts[0]);   // a name twice in one statement gives two entries
        encoding e;
        src += "(font " + list_source(fonts);
        encoding_items(e);
        src += ")\n";
        for (const std::string &f : fonts)
            m.fonts.emplace_back(f, e);
    }

    // Inputs share prefixes (few first symbols, fewer later ones); outputs
    // are often equal (few symbols) and often distinct (many).
    for (int t = 0; t < size.conversions; t++) {
        conversion_table k{"t" + std::to_string(t), {}, {}};
        src += "(conversion " + k.name;
        for (int i = 0; i < size.rules; i++) {
            // A rare reference merges an earlier table's rules through add_rule, dropping exact
            // repeats.
            if (t > 0 && pick(300) == 0) {
                const conversion_table &ref = m.conversions[pick(m.conversions.size())];
                src += " " + ref.name;
                for (const rule &r : ref.rules)
                    add_rule(k, r);
                continue;
            }
            rule r;
            // One rule in ten reuses an earlier input. Half of these also keep the output, giving
            // a duplicate that add_rule drops. The other half get a new output for the same input.
            if (!k.rules.empty() && pick(10) == 0) {
                r = k.rules[pick(k.rules.size())];
                if (pick(2))
                    r.out = sym_list(2, 500);
            } else {
                // Forty possible first symbols and twelve later ones make inputs share prefixes,
                // so states are reused.
                r.in.resize(1 + pick(5));
                for (std::size_t j = 0; j < r.in.size(); j++)
                    r.in[j] = sym(j == 0 ? 40 : 12);
                // A 4-symbol alphabet makes outputs repeat often, while a 500-symbol one makes
                // them mostly distinct.
                r.out = sym_list(2, pick(2) ? 4 : 500);
            }
            src += " (" + list_source(r.in) + " " + list_source(r.out) + ")";
            add_rule(k, r);
        }
        src += ")\n";
        m.conversions.push_back(k);
    }
    return src;
}

// Prints a prefix as the listing does. For example, {"f"} gives "(<f>)" and an empty prefix gives
// "END".
std::string listed(const names &n)
{
    if (n.empty())
        return "END";
    std::string s = "(";
    for (std::size_t i = 0; i < n.size(); i++)
        s += (i ? ", <" : "<") + n[i] + ">";
    return s + ")";
}

// The automaton of rules in the form of describe_automaton, and its -D
// listing.
std::pair<std::string, std::string> automaton(const std::vector<rule> &rules)
{
    // State 0 is the empty prefix. Every new input prefix gets the next state number, in order of
    // first appearance. def holds a production index, or -1 where no rule ends.
    std::vector<names> prefix{{}};
    std::map<names, unsigned> state_of{{{}, 0}};
    std::vector<std::vector<std::pair<std::string, unsigned>>> trans(1);
    std::vector<int> def{-1};
    std::vector<names> prods;
    std::map<names, unsigned> prod_of;
    for (const rule &r : rules) {
        unsigned from = 0;
        for (std::size_t k = 1; k <= r.in.size(); k++) {
            names p(r.in.begin(), r.in.begin() + k);
            auto found = state_of.find(p);
            unsigned s;
            if (found != state_of.end()) {
                s = found->second;
            } else {
                s = static_cast<unsigned>(prefix.size());
                state_of.emplace(p, s);
                prefix.push_back(p);
                trans.emplace_back();
                def.push_back(-1);
            }
            std::pair<std::string, unsigned> t{r.in[k - 1], s};
            // A transition used by several rules is recorded once, at its first use.
            if (std::find(trans[from].begin(), trans[from].end(), t) == trans[from].end())
                trans[from].push_back(t);
            from = s;
        }
        // Productions are numbered by content in order of first appearance, so equal outputs share
        // one number.
        auto found = prod_of.find(r.out);
        if (found == prod_of.end()) {
            found = prod_of.emplace(r.out, static_cast<unsigned>(prods.size())).first;
            prods.push_back(r.out);
        }
        // A later rule with the same input overwrites the earlier one's production.
        def[from] = static_cast<int>(found->second);
    }
    std::string picture, listing;
    // For the rules (f i)->(f i) and A->(B), this gives "0: f>1 A>3", "1: i>2", "2: def=0", "3:
    // def=1", "p0: (f i)" and "p1: (B)".
    for (std::size_t s = 0; s < prefix.size(); s++) {
        picture += std::to_string(s) + ":";
        listing += "State " + std::to_string(s) + ":\n";
        for (const auto &t : trans[s]) {
            picture += " " + t.first + ">" + std::to_string(t.second);
            // One listing line per transition; for example, "(<f>) & <i> -> 2".
            listing += listed(prefix[s]) + " & <" + t.first + "> -> " + std::to_string(t.second) + "\n";
        }
        if (def[s] >= 0)
            picture += " def=" + std::to_string(def[s]);
        picture += "\n";
        listing += "\n";
    }
    for (std::size_t p = 0; p < prods.size(); p++) {
        std::string list;
        for (const std::string &x : prods[p])
            list += (list.empty() ? "" : " ") + x;
        picture += "p" + std::to_string(p) + ": (" + list + ")\n";
    }
    return {picture, listing};
}

std::vector<std::string> dir_names(const wst_file &f, const std::vector<wst_entry> &dir)
{
    std::vector<std::string> v;
    for (const wst_entry &e : dir)
        v.push_back(f.strings.at(e.name));
    return v;
}

void expect_encoding(const wst_file &f, const wst_encoding &got, const encoding &want, const std::string &name)
{
    // Every code 0..255 is checked, and an undefined code must show an empty list.
    for (unsigned c = 0; c < 256; c++) {
        names texts;
        for (unsigned s : got.list(c))
            texts.push_back(f.strings.at(s));
        EXPECT_EQ(texts, want[c].value_or(names{})) << name << " code " << c;
    }
}

} // namespace

TEST(Model, RandomParameterFilesMatchAPlainModel)
{
    // The fixed seed makes the file, and so the expected figures, reproducible.
    std::mt19937 rng(12345);
    model m;
    std::string src = random_parameter_file(rng, {12, 300, 12, 40, 10, 4, 1200}, m);
    compiled c = compile_text(src, true);
    ASSERT_EQ(c.rc, 0) << c.err;
    ASSERT_EQ(wst_problems(c.bytes), "");
    wst_file f = wst_read(c.bytes);

    // Output tables: newest first; entries bucketed by symbol, each bucket
    // in the order of first appearance.
    names want_dir;
    for (auto it = m.outputs.rbegin(); it != m.outputs.rend(); ++it)
        want_dir.push_back(it->name);
    ASSERT_EQ(dir_names(f, f.output_dir), want_dir);
    for (std::size_t k = 0; k < f.outputs.size(); k++) {
        // Directory entry k corresponds to the k-th table counting back from the newest in the
        // model.
        auto want = m.outputs[m.outputs.size() - 1 - k].pairs;
        // A stable sort by bucket keeps first-appearance order inside each bucket, which is the
        // order the file must show.
        std::stable_sort(want.begin(), want.end(), [&f](const auto &a, const auto &b) {
            return sift::output_bucket(f.number(a.first)) < sift::output_bucket(f.number(b.first));
        });
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto &e : f.outputs[k].entries)
            got.emplace_back(f.strings.at(e[0]), f.strings.at(e[1]));
        EXPECT_EQ(got, want) << want_dir[k];
    }

    // Layouts newest first; fonts newest first, a statement's names reversed.
    want_dir.clear();
    for (auto it = m.layouts.rbegin(); it != m.layouts.rend(); ++it)
        want_dir.push_back(it->first);
    ASSERT_EQ(dir_names(f, f.layouts), want_dir);
    for (std::size_t k = 0; k < f.layouts.size(); k++)
        expect_encoding(f, f.layout_encodings[k], m.layouts[m.layouts.size() - 1 - k].second, want_dir[k]);
    want_dir.clear();
    for (auto it = m.fonts.rbegin(); it != m.fonts.rend(); ++it)
        want_dir.push_back(it->first);
    ASSERT_EQ(dir_names(f, f.fonts), want_dir);
    for (std::size_t k = 0; k < f.fonts.size(); k++)
        expect_encoding(f, f.font_encodings[k], m.fonts[m.fonts.size() - 1 - k].second, want_dir[k]);

    // Conversion tables in order of definition, and the listing of them all.
    want_dir.clear();
    std::string want_listing;
    for (const conversion_table &k : m.conversions)
        want_dir.push_back(k.name);
    // Unlike the other kinds, conversions appear in order of definition.
    ASSERT_EQ(dir_names(f, f.conversion_dir), want_dir);
    for (std::size_t k = 0; k < m.conversions.size(); k++) {
        auto [picture, listing] = automaton(m.conversions[k].rules);
        EXPECT_TRUE(describe_automaton(f, static_cast<unsigned>(k)) == picture) << want_dir[k];
        want_listing += listing;
    }
    EXPECT_TRUE(c.listing == want_listing);
    // The random file reaches sizes where indexes matter.
    EXPECT_GT(f.automata.at(3).state_count, 1000u);
    EXPECT_GT(f.automata.at(3).prod_count, 1000u);
}

TEST(Model, NameLookupsAmongManyTables)
{
    std::mt19937 rng(777);
    model m;
    // 12 outputs, 16 layouts, 12 font statements of 1 to 3 names, and 36 conversions, all named t0
    // upward.
    std::string src = random_parameter_file(rng, {12, 10, 16, 5, 12, 36, 20}, m);
    // src ends with a newline, so an appended statement sits on the line after the last one.
    std::string line = std::to_string(std::count(src.begin(), src.end(), '\n') + 1);
    std::set<std::string> outputs, layouts, fonts, conversions, all;
    for (const auto &t : m.outputs)
        outputs.insert(t.name);
    for (const auto &t : m.layouts)
        layouts.insert(t.first);
    for (const auto &t : m.fonts)
        fonts.insert(t.first);
    for (const auto &t : m.conversions)
        conversions.insert(t.name);
    for (const auto *kind : {&outputs, &layouts, &fonts, &conversions})
        all.insert(kind->begin(), kind->end());
    // Each kind has names that some other kind lacks.
    ASSERT_GT(layouts.size(), outputs.size());
    ASSERT_GT(fonts.size(), layouts.size());
    ASSERT_LT(fonts.size(), conversions.size());

    // Every table of each kind is found again, and only by its own kind.
    std::vector<std::pair<std::string, std::string>> cases;   // statement, message
    // A name of a kind must give a redefinition error. A missing one must give a not-found error
    // when referenced. Font tables are never referenced by name, so they have no not-found case. A
    // font statement is used to reference layouts.
    for (const std::string &t : all) {
        if (outputs.count(t))
            cases.emplace_back("(output " + t + ")", "Redefinition of output table");
        else
            cases.emplace_back("(output z " + t + ")", "Output table `" + t + "' not found");
        if (layouts.count(t))
            cases.emplace_back("(layout " + t + ")", "Redefinition of layout table");
        else
            cases.emplace_back("(font g " + t + ")", "Layout table `" + t + "' not found");
        if (fonts.count(t))
            cases.emplace_back("(font (g " + t + "))", "Redefinition of font table");
        if (conversions.count(t))
            cases.emplace_back("(conversion " + t + ")", "Redefinition of conversion table");
        else
            cases.emplace_back("(conversion z " + t + ")", "Conversion table `" + t + "' not found");
    }
    for (const auto &c : cases) {
        // Each case is compiled separately on the same file, so one error cannot hide another.
        compiled r = compile_text(src + c.first);
        EXPECT_EQ(r.rc, 3) << c.first;
        EXPECT_EQ(r.err, "-:" + line + ": " + c.second + "\n");
    }
}
