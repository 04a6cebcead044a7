# The fuzz entries, built two ways: with libFuzzer in fuzz/ (clang, option
# SIFT_FUZZ) and as replays of the seeds and kept inputs in tests/fuzz (any
# compiler, part of the normal test suite).
set(SIFT_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)
set(SIFT_FUZZ_ENTRIES compile)

# A copy of the compiler library for processes that hold the converter too:
# its clashing global names get a prefix (siftcomp_names.h). Extra compile
# options (the fuzzer's instrumentation) go in the remaining arguments.
function(sift_fuzz_siftcomp_copy name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/siftcomp/*.cpp)
  list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/siftcomp/main.cpp)
  add_library(${name} STATIC ${sources})
  target_compile_options(${name} PRIVATE -include ${SIFT_FUZZ_DIR}/siftcomp_names.h ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/siftcomp)
  target_link_libraries(${name} PUBLIC sift_common)
endfunction()

# The code every entry links besides the programs' libraries.
function(sift_fuzz_support name)
  add_library(${name} STATIC ${SIFT_FUZZ_DIR}/fuzz_support.cpp)
  target_include_directories(${name} PUBLIC ${SIFT_FUZZ_DIR})
  target_compile_definitions(${name} PRIVATE SIFT_FUZZ_FIXTURES="${SIFT_FUZZ_DIR}/fixtures")
  target_compile_options(${name} PRIVATE ${ARGN})
endfunction()
