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

# mfp_targets_under(<folder> <out_var>): the targets defined in <folder> and its sub-folders.
function(mfp_targets_under folder out_var)
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        mfp_targets_under("${subfolder}" more)
        list(APPEND targets ${more})
    endforeach()
    set(${out_var} ${targets} PARENT_SCOPE)
endfunction()
