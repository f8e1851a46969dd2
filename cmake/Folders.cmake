# mfp_add_subfolders(): adds every direct sub-folder of the current source folder that has a
# CMakeLists.txt, so a new module folder needs no edit of its parent.
function(mfp_add_subfolders)
    file(GLOB entries LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
    foreach(dir IN LISTS entries)
        if(IS_DIRECTORY "${dir}" AND EXISTS "${dir}/CMakeLists.txt")
            add_subdirectory("${dir}")
        endif()
    endforeach()
endfunction()
