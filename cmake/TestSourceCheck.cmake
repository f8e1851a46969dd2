# Test code stays out of the product. Test code is what mfp_add_test, mfp_add_bench and
# mfp_add_fuzz make (they set the target property MFP_TEST_CODE) and the test-support libraries,
# whose sources all lie in testing/ folders. Every other library or program lists no source in a
# testing/ folder nor one named like a test, a double or test support.
#
#   mfp_check_test_sources(<folder>): fails the configure for each such target of <folder> and
#   its sub-folders; called once, on the whole tree, once every folder is added.

include(${CMAKE_CURRENT_LIST_DIR}/Folders.cmake)  # mfp_targets_under

set(MFP_TEST_SOURCE_NAME
    "(_tests?\\.|_fuzz\\.|_bench\\.|Fake|Mock|Stub|Double|[Tt]est_?[Ss]upport|Testing\\.)[^/]*$")

# The sources of <target> in testing/ folders into <in_testing>, the others named like test code
# into <named>, relative to the build or the source tree; <all_in_testing> is set when every
# source is in a testing/ folder.
function(_mfp_test_sources target in_testing named all_in_testing)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(testing "")
    set(others "")
    set(all ON)
    foreach(source IN LISTS sources)
        if(source MATCHES "NOTFOUND$|^\\$<")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${dir}/${source}")
        endif()
        string(REPLACE "${CMAKE_BINARY_DIR}/" "" source "${source}")
        string(REPLACE "${CMAKE_SOURCE_DIR}/" "" source "${source}")
        if(source MATCHES "(^|/)testing/")
            list(APPEND testing "${source}")
        else()
            set(all OFF)
            if(source MATCHES "${MFP_TEST_SOURCE_NAME}")
                list(APPEND others "${source}")
            endif()
        endif()
    endforeach()
    set(${in_testing} "${testing}" PARENT_SCOPE)
    set(${named} "${others}" PARENT_SCOPE)
    set(${all_in_testing} ${all} PARENT_SCOPE)
endfunction()

function(mfp_check_test_sources folder)
    mfp_targets_under("${folder}" targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(test_code ${target} MFP_TEST_CODE)
        if(test_code OR NOT type MATCHES "LIBRARY|EXECUTABLE")
            continue()
        endif()
        _mfp_test_sources(${target} in_testing named all_in_testing)
        if(in_testing AND all_in_testing)
            continue()  # a test-support library
        endif()
        if(in_testing OR named)
            set(listed ${in_testing} ${named})
            list(JOIN listed " " listed)
            message(SEND_ERROR "Product target ${target} lists test code: ${listed}\n"
                "Test doubles and test support go in a library of their module's testing/ folder "
                "that only tests and tools link; a test source goes in mfp_add_test.")
        endif()
    endforeach()
endfunction()

if(MFP_BUILD_TESTS)
    foreach(case support mixed named)
        add_test(NAME test_source_check_${case}
                 COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/testing/test_source_check
                         -B ${CMAKE_BINARY_DIR}/test_source_check/${case} -DCASE=${case})
    endforeach()
    # CMake wraps the lines of an error.
    set_tests_properties(test_source_check_mixed PROPERTIES PASS_REGULAR_EXPRESSION
        "Product target product lists test code:[ \n]+testing/FakeDevice.h\n")
    set_tests_properties(test_source_check_named PROPERTIES PASS_REGULAR_EXPRESSION
        "Product target program lists test code:[ \n]+Widget_test.h\n")
endif()
