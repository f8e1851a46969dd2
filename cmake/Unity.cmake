# Every build compiles each target's sources together, eight to a unit (CMake's unity build): a
# unit parses and instantiates the headers its sources share once, which is most of what a build
# costs. The sanitized test build and the Release build group the same sources the same way, so
# the suite run in each covers the units that ship. A source whose file-local names clash with, or
# would be taken by, a neighbour's keeps a unit of its own: cmake/UnityOwnUnits.cmake lists them.
option(MFP_UNITY "Compile each target's sources together, eight to a unit" ON)
if(MFP_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()
include(UnityOwnUnits)

# Gives the listed sources units of their own; called once every target exists (some targets
# take sources from subfolders).
function(mfp_finish_units)
    if(NOT MFP_UNITY)
        return()
    endif()
    mfp_targets_under("${CMAKE_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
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
