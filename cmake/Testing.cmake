# Unit tests: one GoogleTest binary per folder or family, discovered by CTest. A test's compile
# definitions name the tree's files by their paths relative to the source or the build root
# (for a program: "$<PATH:RELATIVE_PATH,$<TARGET_FILE:x>,${CMAKE_BINARY_DIR}>"), which the test
# joins to MFP_SOURCE_DIR or MFP_BINARY_DIR at run time (Common/testing/TestPaths.h), so that a
# copy of the tree in another folder compiles the same.
#
#   mfp_add_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
include(GoogleTest)

set(MFP_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1"
    "MFP_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "MFP_BINARY_DIR=${CMAKE_BINARY_DIR}"
    "MFP_PYTHON3=${MFP_PYTHON3}")

function(mfp_add_test name)
    if(NOT MFP_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES MFP_TEST_CODE ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} mrv_test_paths GTest::gmock GTest::gtest_main)
    # CMake 3.25 splits list-valued PROPERTIES of discovered tests, so the environment is set by
    # running each test binary (and its discovery) through env(1).
    set_target_properties(${name} PROPERTIES
        CROSSCOMPILING_EMULATOR "/usr/bin/env;${MFP_TEST_ENV};${ARG_ENV}")
    set_property(GLOBAL APPEND PROPERTY MFP_TESTS ${name})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
endfunction()

# Benchmarks: one binary per area named <area>_bench, Release build only.
#
#   mfp_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(mfp_add_bench name)
    if(NOT MFP_BUILD_BENCH)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
        MFP_TEST_CODE ON)
    set_property(GLOBAL APPEND PROPERTY MFP_BENCHES ${name})
endfunction()

# Fuzz targets: libFuzzer binaries in the clang fuzz build only, named <area>_fuzz; their
# seed corpus is testdata/fuzz/<area>/.
#
#   mfp_add_fuzz(<name> SOURCES <files...> LIBS <targets...>)
function(mfp_add_fuzz name)
    if(NOT MFP_BUILD_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    # The run's libFuzzer defaults, as an object: libFuzzer refers to it only weakly.
    if(NOT TARGET mfp_fuzzer_defaults)
        add_library(mfp_fuzzer_defaults OBJECT ${CMAKE_SOURCE_DIR}/Common/testing/FuzzerDefaults.cpp)
    endif()
    add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:mfp_fuzzer_defaults>)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
        MFP_TEST_CODE ON)
    set_property(GLOBAL APPEND PROPERTY MFP_FUZZERS ${name})
endfunction()

# Test drivers: command-line programs the script tests start once per case. Under the address
# sanitizer a position-independent driver spends about half of each start applying its million
# or so relative relocations; linked at a fixed address it has none.
#
#   mfp_test_driver(<target>)
function(mfp_test_driver target)
    if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND MFP_SANITIZER MATCHES "address" AND NOT MFP_BUILD_FUZZ)
        target_link_options(${target} PRIVATE -no-pie)
    endif()
endfunction()
