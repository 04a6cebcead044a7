/*
 * Parses the statements of a parameter file into linked lists of output, font, layout and
 * conversion tables and a letters array, which later stages read through the globals. Tokens come
 * from the reader one at a time. parse_names and parse_codes expect their first token already read
 * and leave the following token in token. Side indexes give direct lookups of table names, of
 * pairs and of rules. Every record and symbol array goes through palloc, so start_parse can free a
 * previous run in one sweep.
 */
#include "parser.h"

#include "diag.h"
#include "reader.h"
#include "strpool.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace siftcomp {

output *output_head;
font_or_layout *font_head;
font_or_layout *layout_head;
conversion *conversion_head;
// Points at the link where the next conversion table goes, so the conversion list stays in
// definition order.
conversion **conversion_add = &conversion_head;
unsigned *letter_table;
unsigned letter_count;
unsigned letter_alloc;

// Every block the parser allocates, so that start_parse can release a
// previous run's tables (symbol arrays are shared between records, so the
// records cannot free them one by one). Never destroyed, so the blocks stay
// reachable until the process ends.
static std::unordered_set<void *> &parse_blocks = *new std::unordered_set<void *>;

// Indexes beside the lists: table names by kind, the pairs of the output
// table being built by symbol, and the rules of the conversion table being
// built by content. They find what the list scans would find.
static std::unordered_map<unsigned, output *> output_index;
static std::unordered_map<unsigned, font_or_layout *> layout_index;
static std::unordered_set<unsigned> font_names;
static std::unordered_map<unsigned, conversion *> conversion_index;
static std::unordered_map<unsigned, unsigned> pair_index;
static std::unordered_multimap<std::uint64_t, conv *> rule_index;
static conv *rule_tail;   // last rule of the conversion table being built

static void *palloc(std::size_t n)
{
    void *p = xmalloc(n);
    // Recorded so that start_parse can free the block even when several records point at it.
    parse_blocks.insert(p);
    return p;
}

static void *prealloc(void *p, std::size_t n)
{
    void *q = xrealloc(p, n);
    // The old address is replaced, since realloc may have moved or freed that block.
    parse_blocks.erase(p);
    parse_blocks.insert(q);
    return q;
}

void start_parse()
{
    for (void *p : parse_blocks)
        xfree(p);
    parse_blocks.clear();
    // letter_table grows with xrealloc outside parse_blocks, so it is freed on its own.
    xfree(letter_table);
    output_head = nullptr;
    font_head = nullptr;
    layout_head = nullptr;
    conversion_head = nullptr;
    conversion_add = &conversion_head;
    letter_table = nullptr;
    letter_count = 0;
    letter_alloc = 0;
    output_index.clear();
    layout_index.clear();
    font_names.clear();
    conversion_index.clear();
    pair_index.clear();
    rule_index.clear();
    rule_tail = nullptr;
}

static output *find_output(unsigned name)
{
    auto it = output_index.find(name);
    return it == output_index.end() ? nullptr : it->second;
}

static font_or_layout *find_layout(unsigned name)
{
    auto it = layout_index.find(name);
    return it == layout_index.end() ? nullptr : it->second;
}

static bool font_defined(unsigned name)
{
    return font_names.count(name) != 0;
}

static conversion *find_conversion(unsigned name)
{
    auto it = conversion_index.find(name);
    return it == conversion_index.end() ? nullptr : it->second;
}

void parse(const char *fname)
{
    start_input(fname);
    for (;;) {
        get_token();
        if (token == TOKEN_EOF) {
            end_input();
            return;
        }
        if (token != TOKEN_OPEN)
            expected("`('");
        get_token();
        if (token != TOKEN_NAME)
            expected("Keyword");
        // The keyword's string number is compared with the reserved string numbers; each handler
        // reads through the statement's closing `)'.
        if (number == s_include)
            parse_include();
        else if (number == s_output)
            parse_output();
        else if (number == s_layout)
            parse_layout(0);
        else if (number == s_font)
            parse_layout(1);
        else if (number == s_letters)
            parse_letters();
        else if (number == s_conversion)
            parse_conversion();
        else
            syntax("Unknown keyword");
    }
}

void parse_include()
{
    for (;;) {
        get_token();
        if (token == TOKEN_CLOSE)
            return;
        if (token != TOKEN_NAME)
            expected("Include file name or `)'");
        // str is overwritten by the next token, but start_input keeps its own copy of the name.
        parse(str);
    }
}

void parse_output()
{
    get_token();
    if (token != TOKEN_NAME)
        expected("Output table name");
    if (find_output(number))
        syntax("Redefinition of output table");
    output *p = static_cast<output *>(palloc(sizeof(output)));
    *p = output{nullptr, nullptr, 0, number, 0, 0};
    // The pair index covers only this table, so it starts empty.
    pair_index.clear();
    for (;;) {
        get_token();
        // The table is entered only at its `)', so a reference to its own name inside the body is
        // reported as not found.
        if (token == TOKEN_CLOSE) {
            p->next = output_head;
            output_head = p;
            output_index.emplace(p->name, p);
            return;
        }
        if (token == TOKEN_OPEN) {
            get_token();
            if (token != TOKEN_NAME)
                expected("Character name");
            unsigned from = number;
            get_token();
            // The code list becomes one pooled string, and parse_codes leaves the token after it,
            // which must be the pair's `)'. Example: (<A> (65 66)) maps symbol A to the string of
            // codes 65 and 66.
            unsigned to = parse_codes(1);
            if (token != TOKEN_CLOSE)
                expected("`)'");
            add_output(p, from, to);
        } else if (token == TOKEN_NAME) {
            const output *q = find_output(number);
            if (!q)
                syntax("Output table `%s' not found", str);
            for (unsigned i = 0; i < q->count; i++)
                add_output(p, q->table[2 * i], q->table[2 * i + 1]);
        } else {
            expected("`(' or `)' or output table name");
        }
    }
}

// Only the table being built receives pairs, so the pair index covers it.
void add_output(output *p, unsigned from, unsigned to)
{
    auto it = pair_index.find(from);
    if (it != pair_index.end()) {
        // A repeated symbol replaces the earlier target in place, so each symbol appears once in
        // the table.
        p->table[2 * it->second + 1] = to;
        return;
    }
    pair_index.emplace(from, p->count);
    if (p->count == p->alloc) {
        p->alloc = grow_alloc(p->alloc, 16);
        // Each pair takes two unsigned values, hence the doubled size.
        p->table = static_cast<unsigned *>(prealloc(p->table, 2 * sizeof(unsigned) * p->alloc));
    }
    p->table[2 * p->count] = from;
    p->table[2 * p->count + 1] = to;
    p->count++;
}

unsigned parse_codes(int empty)
{
    (void)empty;  // a code list may always be empty
    unsigned char codes[256];
    unsigned n = 0;
    // A single number is one code and a parenthesized list holds up to 256 codes; any other token
    // gives an empty list and is left unconsumed.
    if (token == TOKEN_NUMBER) {
        // number is at most 255 here, because the reader refuses larger numbers, so the cast keeps
        // its value.
        codes[n++] = static_cast<unsigned char>(number);
        get_token();
    } else if (token == TOKEN_OPEN) {
        for (;;) {
            get_token();
            if (token == TOKEN_CLOSE)
                break;
            if (token != TOKEN_NUMBER)
                expected("Character code or `)'");
            if (n == 256)
                syntax("Too many character codes");
            codes[n++] = static_cast<unsigned char>(number);
        }
        get_token();
    }
    return stringn(codes, n);
}

void parse_names(int empty, const char *type, unsigned **ptab, unsigned *pcount)
{
    unsigned names[256];
    unsigned n = 0;
    if (token == TOKEN_NAME) {
        names[n++] = number;
        get_token();
    } else if (token == TOKEN_OPEN) {
        get_token();
        // With empty 0 the list needs at least one name; with empty 1 both `()' and a missing list
        // give zero names.
        if (!empty && token != TOKEN_NAME)
            syntax("%s name expected", type);
        while (token != TOKEN_CLOSE) {
            if (token != TOKEN_NAME)
                syntax("%s name or `)' expected", type);
            if (n == 256)
                syntax("List too long");
            names[n++] = number;
            get_token();
        }
        get_token();
    } else if (!empty) {
        syntax("%s name or `(' expected", type);
    }
    // A block is allocated even for zero names, so the table pointer is never null; a null symbols
    // entry in an encoding therefore only means an undefined code.
    unsigned *tab = static_cast<unsigned *>(palloc(n * sizeof(unsigned)));
    if (n)
        std::memcpy(tab, names, n * sizeof(unsigned));
    *ptab = tab;
    *pcount = n;
}

void parse_layout(int is_font)
{
    unsigned *names;
    unsigned name_count;
    get_token();
    // A font statement may name several fonts, which share the one encoding built below; a layout
    // statement names exactly one.
    if (is_font) {
        parse_names(1, "Font table", &names, &name_count);
        // Only fonts defined by earlier statements are checked.
        for (unsigned i = 0; i < name_count; i++)
            if (font_defined(names[i]))
                syntax("Redefinition of font table");
    } else {
        if (token != TOKEN_NAME)
            expected("Layout table name");
        if (find_layout(number))
            syntax("Redefinition of layout table");
        names = static_cast<unsigned *>(palloc(sizeof(unsigned)));
        names[0] = number;
        name_count = 1;
        get_token();
    }
    encoding *enc = static_cast<encoding *>(palloc(sizeof(encoding)));
    // Zeroing leaves every code undefined and pos at 0.
    std::memset(enc, 0, sizeof *enc);
    for (;;) {
        if (token == TOKEN_CLOSE) {
            font_or_layout **head = is_font ? &font_head : &layout_head;
            for (unsigned i = 0; i < name_count; i++) {
                // Each name gets its own record, all pointing at enc; they are entered only at
                // `)', so a layout cannot include itself.
                font_or_layout *f = static_cast<font_or_layout *>(palloc(sizeof(font_or_layout)));
                *f = font_or_layout{*head, enc, names[i]};
                *head = f;
                if (is_font)
                    font_names.insert(f->name);
                else
                    layout_index.emplace(f->name, f);
            }
            return;
        }
        if (token == TOKEN_OPEN) {
            get_token();
            if (token != TOKEN_NUMBER)
                expected("Character code");
            unsigned code = number;
            get_token();
            // The code is at most 255, so it indexes the 256 entries. An empty list still marks
            // the code as defined, with length 0. A code given twice keeps the last list.
            parse_names(1, "Character", &enc->symbols[code], &enc->lengths[code]);
            if (token != TOKEN_CLOSE)
                expected("`)'");
            get_token();
        } else if (token == TOKEN_NAME) {
            // Only layout names are looked up here, so a font table cannot be included.
            const font_or_layout *l = find_layout(number);
            if (!l)
                syntax("Layout table `%s' not found", str);
            for (unsigned c = 0; c < 256; c++)
                if (l->encoding->symbols[c]) {
                    // Only defined codes are copied, over whatever this table had for them; the
                    // symbol arrays are shared, not copied.
                    enc->symbols[c] = l->encoding->symbols[c];
                    enc->lengths[c] = l->encoding->lengths[c];
                }
            get_token();
        } else {
            expected("`(' or `)' or layout table name");
        }
    }
}

void parse_letters()
{
    for (;;) {
        get_token();
        if (token == TOKEN_CLOSE)
            return;
        if (token != TOKEN_NAME)
            syntax("Character name or `)' expected");
        if (letter_count == letter_alloc) {
            letter_alloc = grow_alloc(letter_alloc, 64);
            letter_table = static_cast<unsigned *>(xrealloc(letter_table, letter_alloc * sizeof(unsigned)));
        }
        // Letters are appended in order, and a repeated name is stored again.
        letter_table[letter_count++] = number;
    }
}

void parse_conversion()
{
    get_token();
    if (token != TOKEN_NAME)
        expected("Conversion table name");
    if (find_conversion(number))
        syntax("Redefinition of conversion table");
    conversion *p = static_cast<conversion *>(palloc(sizeof(conversion)));
    *p = conversion{nullptr, nullptr, 0, number};
    // The rule index and the tail cover only this table, so they start empty.
    rule_index.clear();
    rule_tail = nullptr;
    get_token();
    for (;;) {
        if (token == TOKEN_CLOSE) {
            *conversion_add = p;
            // Appending at the tail keeps conversion_head in definition order.
            conversion_add = &p->next;
            conversion_index.emplace(p->name, p);
            return;
        }
        if (token == TOKEN_OPEN) {
            // Value-initialized so the pointers are null before parse_names fills them; add_conv
            // copies the record, so this local may go out of scope.
            conv rule{};
            get_token();
            // An input needs at least one name, while an output may be empty.
            parse_names(0, "Character", &rule.in_table, &rule.in_count);
            parse_names(1, "Character", &rule.out_table, &rule.out_count);
            if (token != TOKEN_CLOSE)
                expected("`)'");
            add_conv(p, &rule);
            get_token();
        } else if (token == TOKEN_NAME) {
            const conversion *q = find_conversion(number);
            if (!q)
                syntax("Conversion table `%s' not found", str);
            for (const conv *r = q->head; r; r = r->next)
                add_conv(p, r);
            get_token();
        } else {
            expected("`(' or `)' or conversion table name");
        }
    }
}

static std::uint64_t rule_hash(const conv *r)
{
    // FNV-1a style mixing of both counts and then all the symbols. The counts keep, for example,
    // input a b with output c apart from input a with output b c.
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](unsigned v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(r->in_count);
    mix(r->out_count);
    for (unsigned i = 0; i < r->in_count; i++)
        mix(r->in_table[i]);
    for (unsigned i = 0; i < r->out_count; i++)
        mix(r->out_table[i]);
    return h;
}

static bool same_rule(const conv *a, const conv *b)
{
    return a->in_count == b->in_count && a->out_count == b->out_count &&
           equal_table(a->in_table, b->in_table, a->in_count) &&
           equal_table(a->out_table, b->out_table, a->out_count);
}

// Only the table being built receives rules, so the rule index and the
// remembered last rule cover it.
void add_conv(conversion *dst, const conv *src)
{
    // A rule equal in input and output to one already in the table is dropped; rules with the same
    // input but a different output are all kept, in order.
    std::uint64_t h = rule_hash(src);
    auto range = rule_index.equal_range(h);
    for (auto it = range.first; it != range.second; ++it)
        if (same_rule(it->second, src))
            return;
    conv *r = static_cast<conv *>(palloc(sizeof(conv)));
    *r = conv{nullptr, src->in_table, src->out_table, src->in_count, src->out_count};
    rule_index.emplace(h, r);
    if (rule_tail)
        rule_tail->next = r;
    else
        dst->head = r;
    rule_tail = r;
}

} // namespace siftcomp
