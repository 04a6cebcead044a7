# The fuzz entries, built two ways: with libFuzzer in fuzz/ (clang, option
# SIFT_FUZZ) and as replays of the seeds and kept inputs in tests/fuzz (any
# compiler, part of the normal test suite).
set(SIFT_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)
set(SIFT_FUZZ_ENTRIES compile load dvi tfm roundtrip)

# A copy of the compiler library with extra compile options (the fuzzer's
# instrumentation) in the remaining arguments.
function(sift_fuzz_siftcomp_copy name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/siftcomp/*.cpp)
  list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/siftcomp/main.cpp)
  add_library(${name} STATIC ${sources})
  target_compile_options(${name} PRIVATE ${ARGN})
  # Private: the compiler's header names may be the converter's too.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/siftcomp)
  target_link_libraries(${name} PUBLIC sift_common)
endfunction()

# A copy of the converter library with extra compile options.
function(sift_fuzz_wordsift_copy name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/wordsift/*.cpp)
  list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/wordsift/main.cpp)
  add_library(${name} STATIC ${sources})
  target_compile_options(${name} PRIVATE ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/wordsift)
  target_link_libraries(${name} PUBLIC sift_common PkgConfig::KPATHSEA)
endfunction()

# The code every entry links besides the programs' libraries, given the
# compiler and converter libraries to use: the part that drives the compiler
# and the part that drives the converter are kept apart, each seeing the
# headers of its own program only.
function(sift_fuzz_support name siftcomp_lib wordsift_lib)
  add_library(${name}_compiler STATIC ${SIFT_FUZZ_DIR}/fuzz_support.cpp)
  target_include_directories(${name}_compiler PUBLIC ${SIFT_FUZZ_DIR} PRIVATE ${CMAKE_SOURCE_DIR}/siftcomp)
  target_compile_definitions(${name}_compiler PRIVATE SIFT_FUZZ_FIXTURES="${SIFT_FUZZ_DIR}/fixtures")
  target_compile_options(${name}_compiler PRIVATE ${ARGN})
  target_link_libraries(${name}_compiler PUBLIC ${siftcomp_lib})

  add_library(${name} STATIC ${SIFT_FUZZ_DIR}/converter_support.cpp)
  target_compile_options(${name} PRIVATE ${ARGN})
  target_link_libraries(${name} PUBLIC ${name}_compiler ${wordsift_lib})
endfunction()
