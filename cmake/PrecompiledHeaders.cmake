# The headers every test source and every Qt source of the test build share are parsed once per
# build tree rather than once per unit: the tests start from a precompiled GoogleTest header (with
# Qt's widget headers for the tests that use widgets), the product's widget code from a
# precompiled header of those Qt headers. Each header is built with the flags of the sources that
# use it: position-independent code for Qt's users (which Qt asks for), a position-independent
# executable for the tests without Qt. GCC only; ccache caches the headers and their users under
# the "pch_defines" sloppiness (scripts/ccache-env.sh).
option(MFP_TEST_PCH "Precompile the shared headers of the test build (GCC)" ON)
# A source whose flags do not match (a define of its own that the headers read) parses the headers
# itself, as without the precompiled one.
set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -Winvalid-pch -Wno-error=invalid-pch -include <PCH_HEADER>)

# The Qt widget headers most Qt sources include. QtTest stays out: its headers read the
# QT_*_LIB defines, which differ between the targets that share these.
set(MFP_PCH_WIDGETS_HEADERS <QApplication> <QWidget> <QPushButton> <QLabel> <QLineEdit>
    <QCheckBox> <QRadioButton> <QComboBox> <QSpinBox> <QGroupBox> <QVBoxLayout> <QHBoxLayout>
    <QGridLayout> <QFormLayout> <QMainWindow> <QMenu> <QMenuBar> <QTimer> <QPointer> <QImage>
    <QPainter> <QKeyEvent>)

# The stronger of two flavours: "own" over "widgets" over "qt" over "".
function(_mfp_stronger_flavour a b out_var)
    foreach(flavour IN ITEMS own widgets qt)
        if(a STREQUAL flavour OR b STREQUAL flavour)
            set(${out_var} ${flavour} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out_var} "" PARENT_SCOPE)
endfunction()

# The flavour that <definitions>, <options> and the targets among <links> bring. Project and
# library defines leave the headers alone; a reserved one (_REENTRANT, say) changes what the
# system headers declare. A link-only dependency (not a target) hands on no compile flags.
function(_mfp_flavour_of definitions options links out_var)
    set(flavour "")
    if(definitions MATCHES "(^|;)_" OR options MATCHES "(^|;)-D_")
        set(flavour own)
    endif()
    foreach(library IN LISTS links)
        if(TARGET "${library}")
            _mfp_usage_flavour(${library} library_flavour)
            _mfp_stronger_flavour("${flavour}" "${library_flavour}" flavour)
        endif()
    endforeach()
    set(${out_var} "${flavour}" PARENT_SCOPE)
endfunction()

# What the usage requirements of <target> (what it hands on to whoever links it, through its
# interface links) bring to a compile line: "widgets" for Qt's widget flags, "qt" for Qt's other
# flags, "own" for a reserved define the precompiled headers were not built with, else "".
function(_mfp_usage_flavour target out_var)
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
        set(target ${aliased})
    endif()
    get_property(known TARGET ${target} PROPERTY MFP_USAGE_FLAVOUR SET)
    if(known)
        get_target_property(flavour ${target} MFP_USAGE_FLAVOUR)
        set(${out_var} "${flavour}" PARENT_SCOPE)
        return()
    endif()
    set(flavour "")
    if(target STREQUAL "Qt6::Widgets")
        set(flavour widgets)
    elseif(target MATCHES "^Qt6::")
        set(flavour qt)
    elseif(NOT target MATCHES "^GTest::")  # the headers' own, which the host links too
        get_target_property(definitions ${target} INTERFACE_COMPILE_DEFINITIONS)
        get_target_property(options ${target} INTERFACE_COMPILE_OPTIONS)
        get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
        _mfp_flavour_of("${definitions}" "${options}" "${links}" flavour)
    endif()
    set_property(TARGET ${target} PROPERTY MFP_USAGE_FLAVOUR "${flavour}")
    set(${out_var} "${flavour}" PARENT_SCOPE)
endfunction()

# The flavour of <target>'s own compile line: its own defines and what its links bring.
function(_mfp_compile_flavour target out_var)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(links ${target} LINK_LIBRARIES)
    _mfp_flavour_of("${definitions}" "${options}" "${links}" flavour)
    set(${out_var} "${flavour}" PARENT_SCOPE)
endfunction()

# One precompiled header: an object library over an empty source, linking <links>.
function(_mfp_add_pch name pie links)
    add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/testing/TestPch.cpp)
    target_link_libraries(${name} PRIVATE ${links})
    target_precompile_headers(${name} PRIVATE ${ARGN})
    if(pie)
        # An object library is position-independent code; the tests without Qt are executables.
        set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(${name} PRIVATE -fPIE)
    endif()
endfunction()

# Gives every test and every widget target of the test build its precompiled header; called once
# all targets exist.
function(mfp_precompile_headers)
    # Debug only: in an optimised build g++ 12 reports its standard library's string copies
    # (-Wstringop-overflow) in tests whose headers come from the precompiled one, as it does not
    # when they are parsed in place.
    if(NOT MFP_BUILD_TESTS OR NOT MFP_TEST_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
       OR NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        return()
    endif()
    set(gtest GTest::gmock GTest::gtest)
    set(gtest_headers <gmock/gmock.h> <gtest/gtest.h>)
    _mfp_add_pch(mfp_test_pch ON "${gtest}" ${gtest_headers})
    _mfp_add_pch(mfp_test_pch_qt OFF "${gtest};Qt6::Core" ${gtest_headers})
    _mfp_add_pch(mfp_test_pch_widgets OFF "${gtest};Qt6::Widgets" ${gtest_headers}
        ${MFP_PCH_WIDGETS_HEADERS})
    _mfp_add_pch(mfp_pch_widgets OFF Qt6::Widgets ${MFP_PCH_WIDGETS_HEADERS})

    get_property(tests GLOBAL PROPERTY MFP_TESTS)
    foreach(test IN LISTS tests)
        _mfp_compile_flavour(${test} flavour)
        if(flavour STREQUAL "")
            target_precompile_headers(${test} REUSE_FROM mfp_test_pch)
        elseif(NOT flavour STREQUAL "own")
            target_precompile_headers(${test} REUSE_FROM mfp_test_pch_${flavour})
        endif()
    endforeach()

    mfp_targets_under("${CMAKE_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(target IN_LIST tests OR target MATCHES "^mfp_(test_)?pch(_|$)"
           OR NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$|^EXECUTABLE$")
            continue()
        endif()
        _mfp_compile_flavour(${target} flavour)
        if(flavour STREQUAL "widgets")
            target_precompile_headers(${target} REUSE_FROM mfp_pch_widgets)
        endif()
    endforeach()
endfunction()
