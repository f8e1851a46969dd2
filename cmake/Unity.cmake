# The sanitized builds (the test build, ThreadSanitizer's and the fuzz build) compile each
# target's sources together, eight to a unit (CMake's unity build): a unit parses and
# instantiates the headers its sources share once, which is most of what these builds cost.
# The Release build compiles every product source on its own, as it ships, and runs every test
# again over that code, so a name that a unit resolved to a neighbour's file-local one cannot
# hide in what ships; its test and benchmark binaries, which ship nothing, are built in units
# there too. A source whose file-local names clash with, or would be taken by, a neighbour's
# keeps a unit of its own: cmake/UnityOwnUnits.cmake lists them.
set(mfp_unity_default OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR MFP_BUILD_FUZZ)
    set(mfp_unity_default ON)
endif()
option(MFP_UNITY "Compile each target's sources together, eight to a unit" ${mfp_unity_default})
option(MFP_UNITY_TEST_CODE "Compile the test and benchmark binaries' sources eight to a unit" ON)
if(MFP_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()
include(UnityOwnUnits)

# Puts the test and benchmark binaries in units where the product is compiled per file, and gives
# the listed sources units of their own; called once every target exists (some targets take
# sources from subfolders).
function(mfp_finish_units)
    if(NOT MFP_UNITY AND NOT MFP_UNITY_TEST_CODE)
        return()
    endif()
    mfp_targets_under("${CMAKE_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
        if(NOT MFP_UNITY)
            get_target_property(test_code ${target} MFP_TEST_CODE)
            if(NOT test_code)
                continue()
            endif()
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        endif()
        _mfp_own_units(${target})
    endforeach()
endfunction()

function(_mfp_own_units target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    if(NOT sources)
        return()
    endif()
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")  # generator expressions name objects, not sources
            continue()
        endif()
        get_filename_component(file "${source}" ABSOLUTE BASE_DIR "${folder}")
        file(RELATIVE_PATH path "${CMAKE_SOURCE_DIR}" "${file}")
        if(path IN_LIST MFP_OWN_UNITS)
            set_source_files_properties("${file}" TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
