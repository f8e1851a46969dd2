# Shared-library deliverables assembled from static parts that folders register as they are
# added, so a new module needs no edit of the deliverable's folder.
#
#   vorpelix_part(<static library...>)   the part goes into VORPELIXZU whole
function(vorpelix_part)
    set_property(GLOBAL APPEND PROPERTY MFP_VORPELIX_PARTS ${ARGN})
endfunction()

# Called once at the end of the top-level list, when every part has been registered.
function(mfp_add_vorpelix)
    get_property(parts GLOBAL PROPERTY MFP_VORPELIX_PARTS)
    list(REMOVE_DUPLICATES parts)
    add_library(VORPELIXZU SHARED ${CMAKE_SOURCE_DIR}/kel/VORPELIXZU.cpp)
    list(TRANSFORM parts REPLACE "(.+)" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE part_files)
    target_link_options(VORPELIXZU PRIVATE
        "LINKER:--whole-archive" ${part_files} "LINKER:--no-whole-archive" "LINKER:--no-undefined")
    target_link_libraries(VORPELIXZU PRIVATE kel_framework ${parts} mrv_logger
        mrv_platform_bundle platform_paths)
endfunction()
