// String pool: every distinct byte string gets a number, in order of first
// appearance; the twelve reserved strings come first as 0 to 11.
#pragma once

#include <cstdint>

namespace siftcomp {

constexpr unsigned str_hash_size = 1009;
constexpr unsigned end_of_chain = 0xFFFF;

extern unsigned char **str_pool;
extern std::uint32_t *str_length;
extern unsigned *str_next;
extern unsigned str_pool_size;
extern unsigned str_pool_used;
extern unsigned str_hash[str_hash_size];
extern unsigned long str_text_size;   // sum of all lengths

extern unsigned s_include, s_output, s_layout, s_font, s_letters, s_conversion;
extern unsigned s_newpage, s_newline, s_wordspace, s_start, s_end, s_nonletter;

// Empties the pool (releasing a previous run's strings) and enters the
// reserved strings.
void start_pool();

unsigned stringn(const void *src, std::uint32_t len);
unsigned string(const char *src);
// Text of string i in the buffer str of the reader (cut to 255 bytes).
const char *get_str(unsigned i);
// Writes a symbol list to list_file: "END" when empty, else "(<a>, <b>)".
void list_table(const unsigned *tab, unsigned count);
int equal_table(const unsigned *p1, const unsigned *p2, unsigned count);

} // namespace siftcomp
