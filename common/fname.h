// File-name extension helpers, working in place on a caller's buffer.
#pragma once

#include <cstddef>

namespace sift {

// Buffer sizes (with the terminating NUL) of the two programs' name buffers.
constexpr std::size_t converter_name_size = 260;
constexpr std::size_t compiler_name_size = 261;

// Gives fname the extension ext (without dot) when its last component has
// none, or checks that the extension it has is exactly ext. capacity is the
// size of the buffer fname lives in. A refusal throws fatal_error with exit
// code 2 and the message the programs print for it.
void fndefext(char *fname, const char *ext, std::size_t capacity);

// Cuts the extension (from the last dot on) off the last component of fname.
// A dot in a directory part is left alone, so "a.b/paper" stays unchanged.
void fnremext(char *fname);

} // namespace sift
