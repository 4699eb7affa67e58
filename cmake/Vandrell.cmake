# Shared compile settings and the helpers that turn folders into targets.

# Results of many routines are fixed to the bit: no contraction, no fast math,
# and the whole program stays on the x86-64 baseline unless a kernel build
# asks for more.
add_library(vandrell_options INTERFACE)
target_compile_options(vandrell_options INTERFACE
  -Wall -Wextra
  -ffp-contract=off
  -fno-fast-math
  $<$<COMPILE_LANGUAGE:CXX>:-fno-strict-aliasing>)
target_include_directories(vandrell_options INTERFACE
  ${PROJECT_SOURCE_DIR}/src
  ${PROJECT_SOURCE_DIR}/platform)

if(VANDRELL_SANITIZE)
  target_compile_options(vandrell_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vandrell_options INTERFACE -fsanitize=address,undefined)
endif()
if(VANDRELL_FUZZ)
  # Coverage for the fuzzers everywhere; the fuzzer's main only in fuzz/.
  target_compile_options(vandrell_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vandrell_options INTERFACE -fsanitize=address,undefined)
endif()
if(VANDRELL_TSAN)
  target_compile_options(vandrell_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vandrell_options INTERFACE -fsanitize=thread)
endif()

# Instruction-set options of the three kernel builds. The portable build
# stops at SSE3; the AVX2 build adds AVX2 and FMA; the AVX-512 member is the
# AVX2 source compiled again with the same options under its own names.
set(VANDRELL_ISA_DEFAULT -msse3 -mno-ssse3 -mno-sse4.1 -mno-sse4.2 -mno-avx -mno-avx2 -mno-fma)
set(VANDRELL_ISA_AVX2 -mavx2 -mfma)

# Sources of a folder, without the per-build kernel sources.
function(vandrell_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(FILTER found EXCLUDE REGEX "_(Default|AVX2)\\.cpp$")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# One test executable per library target, labelled by subsystem.
# vandrell_test(<name> DIRS <dirs...> DEPS <targets...> LABEL <label> [OPT])
# OPT marks tests whose results depend on the optimiser: scripts/test runs
# them again in an optimised build (the labels are listed in
# <build>/opt-labels.txt as a ctest -L regex).
function(vandrell_test name)
  cmake_parse_arguments(T "OPT" "LABEL" "DIRS;DEPS" ${ARGN})
  vandrell_sources(srcs ${T_DIRS})
  if(NOT srcs)
    return()
  endif()
  # Test sources named *_AVX2.cpp exercise build-local code of the vector
  # kernels (inline vector mathematics): they get the AVX2 build's options,
  # and their tests must skip on processors below AVX2.
  foreach(dir IN LISTS T_DIRS)
    file(GLOB avx2_srcs CONFIGURE_DEPENDS ${dir}/*_AVX2.cpp)
    if(avx2_srcs)
      set_source_files_properties(${avx2_srcs} PROPERTIES
        COMPILE_OPTIONS "${VANDRELL_ISA_AVX2}" COMPILE_DEFINITIONS ZKERNEL_BUILD_AVX2=1)
      list(APPEND srcs ${avx2_srcs})
    endif()
  endforeach()
  add_executable(${name} ${srcs})
  # GCC 12 at -O2 and above warns falsely about std::string concatenation in
  # libstdc++ (-Wrestrict) and about copies of strings built in lambdas of
  # the tests (-Wmaybe-uninitialized); the library code stays under both.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-restrict -Wno-maybe-uninitialized)
  endif()
  target_link_libraries(${name} PRIVATE ${T_DEPS} vandrell_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Fixtures are found from here, not from __FILE__, which a compiler
  # cache may make relative to the build folder.
  target_compile_definitions(${name} PRIVATE VANDRELL_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT 300)
  if(T_OPT)
    set_property(GLOBAL APPEND PROPERTY VANDRELL_OPT_LABELS ${T_LABEL})
  endif()
endfunction()

function(vandrell_write_opt_labels)
  get_property(opt GLOBAL PROPERTY VANDRELL_OPT_LABELS)
  list(REMOVE_DUPLICATES opt)
  list(JOIN opt "|" joined)
  file(WRITE ${PROJECT_BINARY_DIR}/opt-labels.txt "^(${joined})$")
endfunction()
