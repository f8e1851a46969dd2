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
    mfp_install_framework(VORPELIXZU COMPONENT scanner)
endfunction()

# Print-dialog plug-ins: a loadable module that exports only the factory of its principal class
# (hidden visibility and a version script), laid out as the bundle folder
# "<build>/PDEs/<target>.plugin" with "Contents/Info.plist" and "Contents/MacOS/<target>", and
# installed as "PDEs/<target>.plugin" under the install root. Resources are copied from RESOURCES
# when given.
#
#   mfp_add_pde_plugin(<target> PRINCIPAL_CLASS <class> IDENTIFIER <bundle id>
#                      SOURCES <files...> [LIBS <targets...>] [RESOURCES <folder>]
#                      [VERSION <bundle version>] [INFO_KEYS <file>] [TESTING])
#
# INFO_KEYS: a file of further "<key>...</key><value>" entries of the bundle's Info.plist.
# TESTING: a plug-in of the tests, neither installed nor built without the tests.
function(mfp_add_pde_plugin target)
    cmake_parse_arguments(ARG "TESTING" "PRINCIPAL_CLASS;IDENTIFIER;RESOURCES;VERSION;INFO_KEYS"
                          "SOURCES;LIBS" ${ARGN})
    if(ARG_TESTING AND NOT MFP_BUILD_TESTS)
        return()
    endif()
    set(version_entry "")
    if(ARG_VERSION)
        set(version_entry "\t<key>CFBundleVersion</key>\n\t<string>${ARG_VERSION}</string>\n")
    endif()
    set(bundle "${CMAKE_BINARY_DIR}/PDEs/${target}.plugin")
    set(map "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
    set(info_keys "")
    if(ARG_INFO_KEYS)
        file(READ "${ARG_INFO_KEYS}" info_keys)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ARG_INFO_KEYS}")
    endif()
    file(WRITE "${map}" "{\n  global: ${ARG_PRINCIPAL_CLASS};\n  local: *;\n};\n")
    file(WRITE "${bundle}/Contents/Info.plist"
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
\t<key>CFBundleIdentifier</key>\n\t<string>${ARG_IDENTIFIER}</string>
\t<key>CFBundleExecutable</key>\n\t<string>${target}</string>
\t<key>NSPrincipalClass</key>\n\t<string>${ARG_PRINCIPAL_CLASS}</string>
${version_entry}${info_keys}</dict>
</plist>
")
    add_library(${target} MODULE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE platform_print_interface ${ARG_LIBS})
    target_link_options(${target} PRIVATE
        "LINKER:--version-script=${map}" "LINKER:--exclude-libs,ALL")
    set_target_properties(${target} PROPERTIES
        PREFIX "" SUFFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS "${map}" LIBRARY_OUTPUT_DIRECTORY "${bundle}/Contents/MacOS")
    if(ARG_RESOURCES)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_directory "${ARG_RESOURCES}"
                    "${bundle}/Contents/Resources")
    endif()
    if(NOT ARG_TESTING)
        set(installed "PDEs/${target}.plugin/Contents")
        install(TARGETS ${target} LIBRARY DESTINATION "${installed}/MacOS")
        install(FILES "${bundle}/Contents/Info.plist" DESTINATION "${installed}")
        if(ARG_RESOURCES)
            install(DIRECTORY "${ARG_RESOURCES}/" DESTINATION "${installed}/Resources")
        endif()
    endif()
endfunction()
