/*
 * Interns byte strings and numbers them in order of first entry. stringn hashes the text into one
 * of str_hash_size chains and returns the number of an equal string already there; otherwise it
 * appends a heap copy at index str_pool_used of three parallel arrays (text, length, chain link).
 * start_pool must run before any lookup: it frees a previous run's strings, empties every chain
 * and enters the reserved strings first. get_str copies a string back into the reader's shared
 * buffer str, which list_table prints from.
 */
#include "strpool.h"

#include "args.h"
#include "diag.h"
#include "reader.h"
#include "writer.h"
#include "wst_format.h"

#include <cstdio>
#include <cstring>

namespace siftcomp {

using sift::max_u16_count;
using sift::reserved_count;
using sift::reserved_strings;

unsigned char **str_pool;
std::uint32_t *str_length;
unsigned *str_next;
unsigned str_pool_size;
unsigned str_pool_used;
// Head of each hash chain: the number of the string entered last with that hash, or end_of_chain
// when the chain is empty.
unsigned str_hash[str_hash_size];
unsigned long str_text_size;

unsigned s_include, s_output, s_layout, s_font, s_letters, s_conversion;
unsigned s_newpage, s_newline, s_wordspace, s_start, s_end, s_nonletter;

void start_pool()
{
    for (unsigned i = 0; i < str_pool_used; i++)
        xfree(str_pool[i]);
    xfree(str_pool);
    xfree(str_length);
    xfree(str_next);
    str_pool = nullptr;
    str_length = nullptr;
    str_next = nullptr;
    str_pool_size = 0;
    str_pool_used = 0;
    str_text_size = 0;
    for (unsigned &head : str_hash)
        head = end_of_chain;

    // The order here must match reserved_strings, because the i-th variable receives the number of
    // the i-th reserved string.
    unsigned *const slots[reserved_count] = {
        &s_include, &s_output, &s_layout, &s_font, &s_letters, &s_conversion,
        &s_newpage, &s_newline, &s_wordspace, &s_start, &s_end, &s_nonletter,
    };
    for (unsigned i = 0; i < reserved_count; i++)
        *slots[i] = string(reserved_strings[i]);
}

// Shifts by two and xors in each byte; bits shifted past 32 are lost. Example "ab": 97, then (97
// << 2) ^ 98 = 486, and 486 % 1009 = 486.
static unsigned hash_value(const unsigned char *p, std::uint32_t len)
{
    std::uint32_t h = 0;
    for (std::uint32_t i = 0; i < len; i++)
        h = (h << 2) ^ p[i];
    return h % str_hash_size;
}

unsigned stringn(const void *src, std::uint32_t len)
{
    const unsigned char *p = static_cast<const unsigned char *>(src);
    unsigned v = hash_value(p, len);
    // The length is compared first, so memcmp only runs on strings of equal length. A duplicate
    // returns its first number, so no text is ever stored twice.
    for (unsigned i = str_hash[v]; i != end_of_chain; i = str_next[i])
        if (str_length[i] == len && std::memcmp(str_pool[i], p, len) == 0)
            return i;

    // Numbers stop at 65534 (0xFFFF means no symbol and ends a chain) and
    // the texts of all strings must fit the 16-bit offsets of the file.
    if (str_pool_used >= max_u16_count)
        too_big("strings");
    if (str_text_size + len > max_u16_count)
        too_big("bytes of string text");

    // All three arrays grow together, so one index stays valid in each of them.
    if (str_pool_used >= str_pool_size) {
        str_pool_size = grow_alloc(str_pool_size, 64);
        str_pool = static_cast<unsigned char **>(xrealloc(str_pool, str_pool_size * sizeof *str_pool));
        str_length = static_cast<std::uint32_t *>(xrealloc(str_length, str_pool_size * sizeof *str_length));
        str_next = static_cast<unsigned *>(xrealloc(str_next, str_pool_size * sizeof *str_next));
    }
    unsigned char *block = static_cast<unsigned char *>(xmalloc(len));
    if (len)
        std::memcpy(block, p, len);
    str_pool[str_pool_used] = block;
    str_length[str_pool_used] = len;
    // The new string becomes the head of its chain, linked to the previous head.
    str_next[str_pool_used] = str_hash[v];
    str_hash[v] = str_pool_used;
    str_text_size += len;
    return str_pool_used++;
}

unsigned string(const char *src)
{
    return stringn(src, static_cast<std::uint32_t>(std::strlen(src)));
}

const char *get_str(unsigned i)
{
    // The text is cut to 255 bytes so that it fits str with its terminator. The buffer is shared,
    // so each call overwrites the previous result.
    std::uint32_t len = str_length[i] < sizeof str - 1 ? str_length[i] : sizeof str - 1;
    std::memcpy(str, str_pool[i], len);
    str[len] = '\0';
    return str;
}

void list_table(const unsigned *tab, unsigned count)
{
    if (count == 0) {
        std::fputs("END", list_file);
        return;
    }
    std::fputc('(', list_file);
    for (unsigned i = 0; i < count; i++) {
        if (i)
            std::fputs(", ", list_file);
        std::fprintf(list_file, "<%s>", get_str(tab[i]));
    }
    std::fputc(')', list_file);
}

// Returns 1 when the first count entries match and 0 otherwise. A count of 0 gives 1.
int equal_table(const unsigned *p1, const unsigned *p2, unsigned count)
{
    for (unsigned i = 0; i < count; i++)
        if (p1[i] != p2[i])
            return 0;
    return 1;
}

} // namespace siftcomp
