# Unit tests: one GoogleTest binary per folder or family, discovered by CTest.
#
#   mfp_add_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
include(GoogleTest)

set(MFP_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1"
    "MFP_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "MFP_PYTHON3=${MFP_PYTHON3}")

function(mfp_add_test name)
    if(NOT MFP_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES MFP_TEST_CODE ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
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

# The GoogleTest headers are parsed once per test build tree rather than once per test source: every
# test starts from one precompiled header, built as position-independent code for the tests that
# link Qt (which compiles its users so) and as a position-independent executable for the rest, so
# that each matches the flags of the sources that use it. GCC only; ccache caches the header and
# its users under the "pch_defines" sloppiness (scripts/ccache-env.sh).
option(MFP_TEST_PCH "Precompile the GoogleTest headers of the tests (GCC)" ON)
# A test whose flags do not match (a define of its own that the headers read) parses the headers
# itself, as without the precompiled one.
set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -Winvalid-pch -Wno-error=invalid-pch -include <PCH_HEADER>)

# What the usage requirements of <target> (what it hands on to whoever links it, through its
# interface links) bring to a test's compile line: "qt" for Qt's flags, "own" for a reserved
# define the precompiled header was not built with, else "".
function(_mfp_usage_flavour target out_var)
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
        set(target ${aliased})
    endif()
    get_property(known TARGET ${target} PROPERTY MFP_USAGE_FLAVOUR SET)
    if(known)
        get_target_property(flavour ${target} MFP_USAGE_FLAVOUR)
        set(${out_var} "${flavour}" PARENT_SCOPE)
        return()
    endif()
    set(flavour "")
    if(target MATCHES "^Qt6::")
        set(flavour qt)
    elseif(NOT target MATCHES "^GTest::")  # the headers' own, which the host links too
        get_target_property(definitions ${target} INTERFACE_COMPILE_DEFINITIONS)
        get_target_property(options ${target} INTERFACE_COMPILE_OPTIONS)
        # Project and library defines leave the headers alone; a reserved one (_REENTRANT, say)
        # changes what the system headers declare.
        if(definitions MATCHES "(^|;)_" OR options MATCHES "(^|;)-D_")
            set(flavour own)
        endif()
        get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
        foreach(library IN LISTS interface)
            # A link-only dependency hands on no compile flags.
            if(TARGET "${library}" AND NOT flavour STREQUAL "own")
                _mfp_usage_flavour(${library} library_flavour)
                if(library_flavour)
                    set(flavour ${library_flavour})
                endif()
            endif()
        endforeach()
    endif()
    set_property(TARGET ${target} PROPERTY MFP_USAGE_FLAVOUR "${flavour}")
    set(${out_var} "${flavour}" PARENT_SCOPE)
endfunction()

# Gives every test its precompiled GoogleTest headers; called once all targets exist.
function(mfp_precompile_test_headers)
    # Debug only: in an optimised build g++ 12 reports its standard library's string copies
    # (-Wstringop-overflow) in tests whose headers come from the precompiled one, as it does not
    # when they are parsed in place.
    if(NOT MFP_BUILD_TESTS OR NOT MFP_TEST_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
       OR NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        return()
    endif()
    foreach(flavour IN ITEMS pie qt)
        add_library(mfp_test_pch_${flavour} OBJECT ${CMAKE_SOURCE_DIR}/cmake/testing/TestPch.cpp)
        target_link_libraries(mfp_test_pch_${flavour} PRIVATE GTest::gmock GTest::gtest)
        target_precompile_headers(mfp_test_pch_${flavour} PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
    endforeach()
    # An object library is position-independent code; the tests without Qt are executables.
    set_target_properties(mfp_test_pch_pie PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(mfp_test_pch_pie PRIVATE -fPIE)
    target_link_libraries(mfp_test_pch_qt PRIVATE Qt6::Core)
    get_property(tests GLOBAL PROPERTY MFP_TESTS)
    foreach(test IN LISTS tests)
        get_target_property(linked ${test} LINK_LIBRARIES)
        set(flavour pie)
        foreach(library IN LISTS linked)
            if(TARGET "${library}")
                _mfp_usage_flavour(${library} library_flavour)
                if(library_flavour STREQUAL "own")
                    set(flavour "")
                    break()
                elseif(library_flavour STREQUAL "qt")
                    set(flavour qt)
                endif()
            endif()
        endforeach()
        if(flavour)
            target_precompile_headers(${test} REUSE_FROM mfp_test_pch_${flavour})
        endif()
    endforeach()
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
