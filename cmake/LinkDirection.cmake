# Libraries link downwards only: a library may link libraries of its own folder and of the layers
# below its own, never one of a layer above it (or of another folder in its own layer), so that
# every library reads top-down.
#
# MFP_LAYERS lists the layers from the bottom up. An entry of a layer is a folder (relative to the
# source root; a library belongs to the longest folder that holds its CMakeLists.txt) or the name of
# a library that stands apart from its folder's layer.

include(${CMAKE_CURRENT_LIST_DIR}/Folders.cmake)  # mfp_targets_under
set(MFP_LAYERS
    "mrv_secure_wipe"                             # the one wipe helper, below everything
    "platform"                                    # the platform stand-ins
    "Logger"
    "Common"
    "QTRLib kel"
    "platform/imageio/kel"                        # the image writers' stand-in, over the image library
    "FWKCommunication FWKImageProcess"
    "FWKCTVCommon VORPELIXZU"
    "Listernak"
    "Vantriel"
    "Contavel Keyporter PreferencePane VRT-CocoaPDE gantrel tools bench")

# The layer of <target> as its index in MFP_LAYERS (-1 if none holds it) and the entry that places
# it, in <rank_var> and <entry_var>.
function(_mfp_layer_of target rank_var entry_var)
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${source_dir}")
    set(rank -1)
    set(entry "")
    set(entry_length -1)
    set(index 0)
    foreach(layer IN LISTS MFP_LAYERS)
        separate_arguments(entries UNIX_COMMAND "${layer}")
        foreach(candidate IN LISTS entries)
            string(LENGTH "${candidate}" length)
            if(candidate STREQUAL target)
                set(${rank_var} ${index} PARENT_SCOPE)
                set(${entry_var} "${candidate}" PARENT_SCOPE)
                return()
            endif()
            if((folder STREQUAL candidate OR folder MATCHES "^${candidate}/")
               AND length GREATER entry_length)
                set(rank ${index})
                set(entry "${candidate}")
                set(entry_length ${length})
            endif()
        endforeach()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${rank_var} ${rank} PARENT_SCOPE)
    set(${entry_var} "${entry}" PARENT_SCOPE)
endfunction()

set(_MFP_LIBRARY_TYPES STATIC_LIBRARY SHARED_LIBRARY MODULE_LIBRARY OBJECT_LIBRARY INTERFACE_LIBRARY)

# The libraries <target> links directly, ours only, without generator-expression wrappers.
function(_mfp_linked_libraries target out_var)
    get_target_property(type ${target} TYPE)
    set(linked "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${target} LINK_LIBRARIES)
        if(direct)
            list(APPEND linked ${direct})
        endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
        list(APPEND linked ${interface})
    endif()
    set(ours "")
    foreach(library IN LISTS linked)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
        if(TARGET "${library}")
            get_target_property(imported ${library} IMPORTED)
            get_target_property(library_type ${library} TYPE)
            if(NOT imported AND library_type IN_LIST _MFP_LIBRARY_TYPES)
                list(APPEND ours ${library})
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES ours)
    set(${out_var} ${ours} PARENT_SCOPE)
endfunction()

# Fails the configure, naming every library that links upwards or lies in no layer.
function(mfp_check_link_direction)
    mfp_targets_under("${CMAKE_SOURCE_DIR}" targets)
    set(faults "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type IN_LIST _MFP_LIBRARY_TYPES)
            continue()
        endif()
        _mfp_layer_of(${target} rank entry)
        if(rank EQUAL -1)
            list(APPEND faults "${target} lies in no layer of MFP_LAYERS (cmake/LinkDirection.cmake)")
            continue()
        endif()
        _mfp_linked_libraries(${target} linked)
        foreach(library IN LISTS linked)
            _mfp_layer_of(${library} library_rank library_entry)
            if(library_rank GREATER rank
               OR (library_rank EQUAL rank AND NOT library_entry STREQUAL entry))
                list(APPEND faults
                     "${target} (${entry}) links ${library} (${library_entry}), not below it")
            endif()
        endforeach()
    endforeach()
    if(faults)
        list(JOIN faults "\n  " text)
        message(FATAL_ERROR "Libraries link upwards:\n  ${text}")
    endif()
endfunction()

if(MFP_BUILD_TESTS)
    add_test(NAME link_direction
             COMMAND ${CMAKE_COMMAND} -DFIXTURE=${CMAKE_SOURCE_DIR}/cmake/testing/link_direction
                     -DWORK=${CMAKE_BINARY_DIR}/link_direction -DCHECK=${CMAKE_CURRENT_LIST_FILE}
                     -P ${CMAKE_SOURCE_DIR}/cmake/testing/link_direction_test.cmake)
endif()
