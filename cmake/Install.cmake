# The installed tree: each deliverable under the install prefix where the original's
# "/Library/Printers/KORVALEN" tree has it (Frameworks, Image Capture/Devices, PDEs,
# PreferencePanes, Applications, Utilities), and the platform stand-ins the deliverables need
# beside them under "System/Library" (the C runtime, the image-capture host framework, the host
# programs). Destinations are relative to the prefix, which defaults to MFP_INSTALL_ROOT, so
#   cmake --install BUILD --prefix ROOT
# lays out a fresh root that the programs find with MFP_INSTALL_ROOT=ROOT. The shared libraries
# find each other through RUNPATHs relative to their own folder ($ORIGIN); the scanner device
# module and the hosts open the rest by installed path. Component "scanner" is the scan road:
# the device module, its two frameworks, the namespace tool, the host framework and icahost.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX "${MFP_INSTALL_ROOT}" CACHE PATH "Install prefix" FORCE)
endif()

# The folder of the stand-in programs that play the system's hosts.
set(MFP_HOSTS_DESTINATION "System/Library/CoreServices")

# mfp_library_folder(<shared library> <out var>): its installed folder under the root.
function(mfp_library_folder library out)
    if(library STREQUAL "platform_cf")
        set(${out} "System/Library/Frameworks/CoreFoundation.framework" PARENT_SCOPE)
    else()
        set(${out} "Frameworks/${library}.framework" PARENT_SCOPE)
    endif()
endfunction()

# mfp_install_runpath(<target> <destination> <shared library...>)
# The target's installed RUNPATH: the folder of each shared library it links, relative to the
# target's own installed folder.
function(mfp_install_runpath target destination)
    set(runpath)
    foreach(library IN LISTS ARGN)
        mfp_library_folder(${library} folder)
        file(RELATIVE_PATH relative "/root/${destination}" "/root/${folder}")
        list(APPEND runpath "$ORIGIN/${relative}")
    endforeach()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${runpath}")
endfunction()

# mfp_install_framework(<library> [COMPONENT <component>] [LINKS <shared library...>]
#                       [CONTENTS <folder>])
# "Frameworks/<library>.framework/lib<library>.so" (the name its users' loader looks for) with
# the link "<library>" to it (the installed path the original's users open), the RUNPATH to the
# shared libraries it links, and the bundle's "Contents" from CONTENTS when given.
function(mfp_install_framework library)
    cmake_parse_arguments(ARG "" "COMPONENT;CONTENTS" "LINKS" ${ARGN})
    if(NOT ARG_COMPONENT)
        set(ARG_COMPONENT Unspecified)
    endif()
    mfp_library_folder(${library} folder)
    mfp_install_runpath(${library} "${folder}" ${ARG_LINKS})
    install(TARGETS ${library} LIBRARY DESTINATION "${folder}" COMPONENT ${ARG_COMPONENT})
    set(link "${CMAKE_BINARY_DIR}/framework-links/${library}")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/framework-links")
    file(CREATE_LINK "lib${library}.so" "${link}" SYMBOLIC)
    install(FILES "${link}" DESTINATION "${folder}" COMPONENT ${ARG_COMPONENT})
    if(ARG_CONTENTS)
        install(DIRECTORY "${ARG_CONTENTS}/" DESTINATION "${folder}/Contents"
                COMPONENT ${ARG_COMPONENT})
    endif()
endfunction()

# mfp_install_application(<target> <folder under the root> <bundle contents folder>
#                         [LINKS <shared library...>])
# An application bundle "<folder>/<target>.app": the program in "Contents/MacOS" and the
# bundle's Info.plist and resources from the source folder.
function(mfp_install_application target folder contents)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    set(destination "${folder}/${target}.app/Contents")
    mfp_install_runpath(${target} "${destination}/MacOS" ${ARG_LINKS})
    install(TARGETS ${target} RUNTIME DESTINATION "${destination}/MacOS")
    install(DIRECTORY "${contents}/" DESTINATION "${destination}")
endfunction()

# The installed tree's test: a fresh root, every deliverable run from it alone.
function(mfp_add_install_test)
    if(NOT MFP_BUILD_TESTS)
        return()
    endif()
    add_test(NAME installed_tree
             COMMAND ${MFP_PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/testing/installed_tree_test.py
                     ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                     $<TARGET_FILE:device-emulator>)
    set_tests_properties(installed_tree PROPERTIES TIMEOUT 300
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_odr_violation=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/platform/ui/testing/lsan-qt.supp")
endfunction()
