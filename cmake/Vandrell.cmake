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

# Test code is the target property VANDRELL_TEST_CODE (set by vandrell_test
# and on the test support library). In the sanitizer builds it compiles at
# -O0: most of a test build's time went to optimising and instrumenting
# expanded assertions, while most tests spend their run time in the
# libraries, which keep the build type's optimisation. Tests whose own
# reference loops are their cost keep it too (VANDRELL_TEST_OPTIMISED).
set(vandrell_test_code "$<BOOL:$<TARGET_PROPERTY:VANDRELL_TEST_CODE>>")
set(vandrell_test_o0 "$<AND:${vandrell_test_code},$<NOT:$<BOOL:$<TARGET_PROPERTY:VANDRELL_TEST_OPTIMISED>>>>")
if(VANDRELL_SANITIZE OR VANDRELL_FUZZ)
  target_compile_options(vandrell_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vandrell_options INTERFACE -fsanitize=address,undefined)
endif()
if(VANDRELL_FUZZ)
  # Coverage for the fuzzers in the libraries and fuzz targets, not in test
  # code, which no fuzzer runs; the fuzzer's main only in fuzz/. With the
  # unit tests on, one compile serves both the tests and the fuzzers.
  target_compile_options(vandrell_options INTERFACE
    $<$<NOT:${vandrell_test_code}>:-fsanitize=fuzzer-no-link>)
endif()
if(VANDRELL_TSAN)
  target_compile_options(vandrell_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vandrell_options INTERFACE -fsanitize=thread)
endif()
# Libraries marked VANDRELL_SANITIZER_O0 (vandrell_sanitizer_o0) compile at
# -O0 in the ASan+UBSan build too: its checks over their inlined templates
# cost three to four times the compile at -O1, while their tests spend
# little of their time in them. ThreadSanitizer's build keeps -O1 for them:
# there the compile saved was less than the tests' time lost.
set(vandrell_o0 "${vandrell_test_o0}")
if(VANDRELL_SANITIZE OR VANDRELL_FUZZ)
  set(vandrell_o0 "$<OR:${vandrell_test_o0},$<BOOL:$<TARGET_PROPERTY:VANDRELL_SANITIZER_O0>>>")
endif()
if(VANDRELL_SANITIZE OR VANDRELL_FUZZ OR VANDRELL_TSAN)
  target_compile_options(vandrell_options INTERFACE $<${vandrell_o0}:-O0>)
  # Test code carries no line tables there either: they cost an eighth of a
  # test unit's compile, and a failure names its test's file and line
  # without them (the sanitizers' reports keep the libraries' lines and the
  # test's function names).
  target_compile_options(vandrell_options INTERFACE $<${vandrell_test_code}:-g0>)
endif()

# Loadable modules are linked with every symbol resolved, but for clang's
# sanitizer runtimes: clang links them into the executable only, and a
# module finds them in the host process that loads it.
set(VANDRELL_MODULE_NO_UNDEFINED -Wl,--no-undefined)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (VANDRELL_SANITIZE OR VANDRELL_FUZZ OR VANDRELL_TSAN))
  set(VANDRELL_MODULE_NO_UNDEFINED)
endif()

# Build speed. Targets compile their sources in unity batches (a handful of
# sources per compiler run, so shared headers are parsed once a batch);
# sources that need options of their own (the kernel builds, *_AVX2.cpp
# tests) are kept out. lld links when the compiler can use it.
# The sanitizer builds, which compile every library, batch libraries and
# tools by 32: fewer copies of the shared headers and of the inline code
# they instantiate (a tenth to a fifth less compile time for the libraries).
# File-scope names of a library's sources differ across the target, so any
# batch builds; test sources only keep theirs apart by file, so test
# executables stay at VANDRELL_UNITY_BATCH.
option(VANDRELL_UNITY "Compile targets in unity batches" ON)
set(VANDRELL_UNITY_BATCH 16 CACHE STRING "Sources per unity batch (test executables: every build)")
set(VANDRELL_LIBRARY_UNITY_BATCH "" CACHE STRING
  "Sources per unity batch of the other targets (empty: 32 in the sanitizer builds, else VANDRELL_UNITY_BATCH)")
set(vandrell_library_batch ${VANDRELL_LIBRARY_UNITY_BATCH})
if(NOT vandrell_library_batch)
  if(VANDRELL_SANITIZE OR VANDRELL_FUZZ OR VANDRELL_TSAN)
    set(vandrell_library_batch 32)
  else()
    set(vandrell_library_batch ${VANDRELL_UNITY_BATCH})
  endif()
endif()
option(VANDRELL_TEST_PCH "Precompile GoogleTest's header once for the test executables" ON)
set(CMAKE_UNITY_BUILD ${VANDRELL_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${vandrell_library_batch})
set(VANDRELL_LINKER "lld" CACHE STRING "Linker for -fuse-ld= (empty: the compiler's default)")
if(VANDRELL_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${VANDRELL_LINKER}" VANDRELL_LINKER_${VANDRELL_LINKER}_WORKS)
  if(VANDRELL_LINKER_${VANDRELL_LINKER}_WORKS)
    add_link_options("-fuse-ld=${VANDRELL_LINKER}")
  else()
    message(STATUS "Linker ${VANDRELL_LINKER} not usable; the compiler's default links")
  endif()
endif()

# vandrell_sanitizer_o0(<targets...>): these libraries compile at -O0 in the
# ASan+UBSan build (see VANDRELL_SANITIZER_O0 above); other builds keep the
# build type's optimisation.
function(vandrell_sanitizer_o0)
  foreach(t IN LISTS ARGN)
    if(TARGET ${t})
      set_target_properties(${t} PROPERTIES VANDRELL_SANITIZER_O0 ON)
    endif()
  endforeach()
endfunction()

# Keeps sources out of unity batches: they must be compiled on their own.
function(vandrell_no_unity)
  if(ARGN)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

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

# How CTest runs a GoogleTest executable. By default every test is a CTest
# test of its own (found when the tests run), which is what people want for
# running and re-running single tests. With VANDRELL_TEST_SHARDS=N each
# executable runs as N processes instead, each taking every N-th test
# (GoogleTest's sharding): a sanitizer build spends a large part of a short
# test starting the process, so scripts/test runs the passes sharded.
set(VANDRELL_TEST_SHARDS 0 CACHE STRING "Run each test executable as this many shards (0: one CTest test per test)")
function(vandrell_add_gtests name label)
  if(VANDRELL_TEST_SHARDS GREATER 0)
    math(EXPR last "${VANDRELL_TEST_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}:${i} COMMAND ${name} --gtest_brief=1)
      set_tests_properties(${name}:${i} PROPERTIES LABELS ${label} TIMEOUT 1800
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${VANDRELL_TEST_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  else()
    # Tests on a real display share its pointer: one at a time.
    set(lock)
    if(label STREQUAL "x11")
      set(lock RESOURCE_LOCK x11_display)
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} TIMEOUT 300 ${lock})
  endif()
endfunction()

# The functions the tests' watch of a thread counts (tests/support/
# ZThreadWatch*.cpp): the executables' own calls go through its wrappers.
set(VANDRELL_WATCHED_FUNCTIONS malloc calloc realloc reallocarray aligned_alloc posix_memalign memalign valloc
  strdup strndup pthread_mutex_lock pthread_mutex_timedlock pthread_mutex_clocklock pthread_rwlock_rdlock
  pthread_rwlock_wrlock pthread_rwlock_timedrdlock pthread_rwlock_timedwrlock pthread_spin_lock pthread_cond_wait
  pthread_cond_timedwait pthread_cond_clockwait sem_wait sem_timedwait sem_clockwait sched_yield nanosleep
  clock_nanosleep usleep sleep _ZNSt18condition_variable4waitERSt11unique_lockISt5mutexE
  _ZNSt11this_thread11__sleep_forENSt6chrono8durationIlSt5ratioILl1ELl1EEEENS1_IlS2_ILl1ELl1000000000EEEE
  _Z14OSSpinLockLockPVi)
function(vandrell_watch_wraps target)
  foreach(f IN LISTS VANDRELL_WATCHED_FUNCTIONS)
    target_link_options(${target} PRIVATE "LINKER:--wrap=${f}")
  endforeach()
endfunction()

# GCC 12 at -O2 and above warns falsely about std::string concatenation in
# libstdc++ (-Wrestrict, and -Warray-bounds, -Wstringop-overflow and
# -Wstringop-overread on the memcpy of a string's short buffer) and about
# copies of strings built in lambdas of the tests (-Wmaybe-uninitialized);
# the library code stays under all of them. In a
# unity batch GCC sees each test source as an included file and warns of
# fixtures in the anonymous namespace (-Wsubobject-linkage).
function(vandrell_test_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-maybe-uninitialized -Wno-subobject-linkage
      -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# GoogleTest and the standard headers most tests include, precompiled once
# for all test executables of one optimisation (test code at -O0 or
# OPTIMISED) and reused by each: a precompiled header only serves compiles
# with its own options. The owner is an empty program compiled as test code
# is; <out> names it.
function(vandrell_test_pch_owner out optimised)
  if(optimised)
    set(owner vandrell_test_pch_optimised)
  else()
    set(owner vandrell_test_pch)
  endif()
  if(NOT TARGET ${owner})
    set(main ${PROJECT_BINARY_DIR}/vandrell_test_pch_main.cpp)
    if(NOT EXISTS ${main})
      file(WRITE ${main} "int main() { return 0; }\n")
    endif()
    add_executable(${owner} ${main})
    set_target_properties(${owner} PROPERTIES VANDRELL_TEST_CODE ON VANDRELL_TEST_OPTIMISED "${optimised}")
    target_link_libraries(${owner} PRIVATE vandrell_options GTest::gtest)
    target_compile_definitions(${owner} PRIVATE VANDRELL_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
    vandrell_test_warnings(${owner})
    target_precompile_headers(${owner} PRIVATE <gtest/gtest.h> <vector> <string> <cmath> <memory> <functional>
      <algorithm> <thread> <cstring> <atomic> <random> <limits> <cstdlib> <utility> <filesystem> <cstdint>
      <cstdio> <fstream> <stdexcept> <map> <chrono> <mutex>)
  endif()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

# One test executable per library target, labelled by subsystem.
# vandrell_test(<name> DIRS <dirs...> DEPS <targets...> LABEL <label> [OPT] [TSAN] [OPTIMISED])
# OPT marks tests whose results depend on the optimiser: scripts/test runs
# them again in an optimised build (the labels are listed in
# <build>/opt-labels.txt as a ctest -L regex). TSAN marks tests of threaded
# code: scripts/test runs them again under ThreadSanitizer
# (<build>/tsan-labels.txt). The targets vandrell_opt_tests and
# vandrell_tsan_tests build just the executables of those labels. OPTIMISED
# compiles the test code with the build type's optimisation in the sanitizer
# builds too (tests whose time goes to their own reference loops).
function(vandrell_test name)
  cmake_parse_arguments(T "OPT;TSAN;OPTIMISED" "LABEL" "DIRS;DEPS" ${ARGN})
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
      vandrell_no_unity(${avx2_srcs})
      set_source_files_properties(${avx2_srcs} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      list(APPEND srcs ${avx2_srcs})
    endif()
  endforeach()
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES VANDRELL_TEST_CODE ON VANDRELL_TEST_OPTIMISED ${T_OPTIMISED}
    UNITY_BUILD_BATCH_SIZE ${VANDRELL_UNITY_BATCH})
  if(VANDRELL_TEST_PCH)
    vandrell_test_pch_owner(owner "${T_OPTIMISED}")
    target_precompile_headers(${name} REUSE_FROM ${owner})
  endif()
  vandrell_test_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_DEPS} vandrell_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  vandrell_watch_wraps(${name})
  # Fixtures are found from here, not from __FILE__, which a compiler
  # cache may make relative to the build folder.
  target_compile_definitions(${name} PRIVATE VANDRELL_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  vandrell_add_gtests(${name} ${T_LABEL})
  set_property(GLOBAL APPEND PROPERTY VANDRELL_TESTS_${T_LABEL} ${name})
  if(T_OPT)
    set_property(GLOBAL APPEND PROPERTY VANDRELL_OPT_LABELS ${T_LABEL})
  endif()
  if(T_TSAN)
    set_property(GLOBAL APPEND PROPERTY VANDRELL_TSAN_LABELS ${T_LABEL})
  endif()
endfunction()

# vandrell_test_optimised_sources(<sources...>): test sources of an
# executable compiled at -O0 whose own loops are their cost (millions of
# steps drawn and compared by the test itself) keep the build type's
# optimisation in the sanitizer builds, on their own (outside the unity
# batches and the -O0 precompiled header).
function(vandrell_test_optimised_sources)
  if(NOT ARGN OR NOT (VANDRELL_SANITIZE OR VANDRELL_FUZZ OR VANDRELL_TSAN))
    return()
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(config_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS_${config}}")
  list(FILTER config_flags INCLUDE REGEX "^-O")
  if(NOT config_flags)
    return()
  endif()
  vandrell_no_unity(${ARGN})
  set_source_files_properties(${ARGN} PROPERTIES SKIP_PRECOMPILE_HEADERS ON COMPILE_OPTIONS "${config_flags}")
endfunction()

# vandrell_test_variant(<name> <test> LABEL <label> OVERRIDE <object libraries...>)
# A second executable of <test>'s compiled sources and libraries, with the
# objects of OVERRIDE linked in first: they take the place of the archive
# members defining the same symbols (the FFT engine). Nothing is compiled
# again; the variant runs under its own label. Call it once <test>'s
# libraries are all linked (they are read here).
function(vandrell_test_variant name test)
  cmake_parse_arguments(V "" "LABEL" "OVERRIDE" ${ARGN})
  get_target_property(libs ${test} LINK_LIBRARIES)
  add_executable(${name} $<TARGET_OBJECTS:${test}>)
  target_link_libraries(${name} PRIVATE ${V_OVERRIDE} ${libs})
  vandrell_watch_wraps(${name})
  vandrell_add_gtests(${name} ${V_LABEL})
  set_property(GLOBAL APPEND PROPERTY VANDRELL_TESTS_${V_LABEL} ${name})
endfunction()

# Run once the whole tree is configured (deferred below), so tests and fuzz
# targets declared anywhere are seen. Per pass kind (opt, tsan) it writes
# <build>/<kind>-labels.txt, a ctest -L regex of the labels marked so, and
# adds vandrell_<kind>_tests, which builds just those labels' tests. With
# fuzzing on, vandrell_fuzzers builds every executable of fuzz/.
function(vandrell_write_pass_lists)
  foreach(kind opt tsan)
    string(TOUPPER ${kind} upper)
    get_property(labels GLOBAL PROPERTY VANDRELL_${upper}_LABELS)
    list(REMOVE_DUPLICATES labels)
    list(JOIN labels "|" joined)
    file(WRITE ${PROJECT_BINARY_DIR}/${kind}-labels.txt "^(${joined})$")
    add_custom_target(vandrell_${kind}_tests)
    foreach(label IN LISTS labels)
      get_property(tests GLOBAL PROPERTY VANDRELL_TESTS_${label})
      add_dependencies(vandrell_${kind}_tests ${tests})
    endforeach()
  endforeach()
  if(VANDRELL_FUZZ)
    add_custom_target(vandrell_fuzzers)
    get_property(fuzz_targets DIRECTORY ${PROJECT_SOURCE_DIR}/fuzz PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS fuzz_targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        add_dependencies(vandrell_fuzzers ${t})
      endif()
    endforeach()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vandrell_write_pass_lists)

# A loadable plug-in module <name> made of sources over libs: one module
# serves all five host interfaces, so it links the five adapters and exports
# only their entry points (ZVST3Exports.map), laid out as
# <FOLDER>/<name>.vst3/Contents/x86_64-linux/<name>.so, FOLDER by default
# <build>/vst3 (the folder users install from: other modules go elsewhere,
# as the generator makes every module's folder before any is built). It
# carries every library of ours inside it (the bundle holds this one
# binary), so the .so copied alone works without the build tree.
function(vandrell_plugin_module name)
  cmake_parse_arguments(M "" "FOLDER" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  if(NOT M_FOLDER)
    set(M_FOLDER ${PROJECT_BINARY_DIR}/vst3)
  endif()
  set(dir ${M_FOLDER}/${name}.vst3/Contents/x86_64-linux)
  add_library(${name} MODULE ${M_SOURCES})
  target_link_libraries(${name} PRIVATE ${M_LIBS} zhosts_vst3 zhosts_vst2 zhosts_aax zhosts_au zhosts_lv2 zopengl)
  # Linux hosts' editors: the X11 peer, over the system's libX11, where found.
  if(TARGET zx11)
    target_link_libraries(${name} PRIVATE zx11)
    set(window_system_entry -Wl,--undefined=_ZN16ZWindowSystemX118RegisterEv)
  else()
    set(window_system_entry -Wl,--undefined=_ZN18ZWindowSystemCocoa8RegisterEb)
  endif()
  if(M_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${M_DEFINITIONS})
  endif()
  # No library path: the module needs no library of ours beside it.
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} LIBRARY_OUTPUT_DIRECTORY ${dir}
    SKIP_BUILD_RPATH ON)
  # The Cocoa view of the Audio Unit needs the window system inside the
  # module; its factory registers itself at start-up once its object is in.
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/src/hosts/vst3/ZVST3Exports.map
    -Wl,--undefined=GetPluginFactory -Wl,--undefined=bundleEntry -Wl,--undefined=bundleExit
    -Wl,--undefined=ZVST3DispatchCreateInstance
    -Wl,--undefined=VSTPluginMain -Wl,--undefined=ZVST2DispatchCreateInstance
    -Wl,--undefined=AAXRegisterPlugIn -Wl,--undefined=ZAAXDispatchCreateInstance
    -Wl,--undefined=ZAAXDispatchCreateGUI -Wl,--undefined=ZAAXDispatchGetPluginInformation
    -Wl,--undefined=ZAAXProcessCallback
    -Wl,--undefined=ZAudioPluginAUAdapterEntry -Wl,--undefined=ZAudioPluginAUAdapterFactory
    -Wl,--undefined=ZAUDispatchComponentDispatch -Wl,--undefined=ZAUDispatchGetFactory
    -Wl,--undefined=ZAUDispatchCreateInstance -Wl,--undefined=ZAUDispatchDestroyInstance
    -Wl,--undefined=ZAUDispatchCreateCocoaGUI -Wl,--undefined=module_term_routine
    -Wl,--undefined=ZSystemEntry -Wl,--undefined=lv2_descriptor -Wl,--undefined=lv2ui_descriptor
    ${window_system_entry}
    ${VANDRELL_MODULE_NO_UNDEFINED})
endfunction()
