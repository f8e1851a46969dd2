# Configures the two-layer fixture twice: downward links pass, an upward link fails naming it.
#   cmake -DFIXTURE=DIR -DWORK=DIR -DCHECK=LinkDirection.cmake -P link_direction_test.cmake
foreach(upwards IN ITEMS OFF ON)
    file(REMOVE_RECURSE "${WORK}/${upwards}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S "${FIXTURE}" -B "${WORK}/${upwards}"
                -DMFP_LINK_DIRECTION=${CHECK} -DUPWARDS=${upwards}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(upwards AND (status EQUAL 0 OR NOT output MATCHES "base \\(base\\) links upper_library \\(upper\\)"))
        message(FATAL_ERROR "an upward link was not refused:\n${output}")
    elseif(NOT upwards AND NOT status EQUAL 0)
        message(FATAL_ERROR "downward links were refused:\n${output}")
    endif()
endforeach()
