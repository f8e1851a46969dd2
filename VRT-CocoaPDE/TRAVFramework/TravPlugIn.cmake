# The control framework as each framework-based plug-in carries it, and the plug-in module
# target that carries it. Included before the plug-in folders, so each of them can call these.
set(TRAV_FRAMEWORK_DIR "${CMAKE_CURRENT_LIST_DIR}")

# trav_add_framework(<target> KIND <1|2|3> SUFFIX <suffix>)
#
# A static library of one build of the framework: the shared objects (PPD access, helpers), the
# plug-in's identity (KIND: 1 watermark, 2 account, 3 image options) and the control, panel
# and child-window classes compiled into the namespace trav::<suffix in lower case>, where the
# suffixed names (BaseControlTRAV<suffix>, ...) are aliases of the classes.
function(trav_add_framework name)
    cmake_parse_arguments(ARG "" "KIND;SUFFIX" "" ${ARGN})
    string(TOLOWER "${ARG_SUFFIX}" build)
    set(aliases 1)
    if(ARG_SUFFIX STREQUAL "Watermark")
        set(aliases 0)
    endif()
    add_library(${name} STATIC
        ${TRAV_FRAMEWORK_DIR}/PlugInIdentity.cpp
        ${TRAV_FRAMEWORK_DIR}/BaseControlTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/BaseControlStores.cpp
        ${TRAV_FRAMEWORK_DIR}/BasePrintPanelTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/PopupWinInPanelTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/NumberControlTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/CheckBoxTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/RadioButtonTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/PopupControlTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/LittleArrayTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/TextEditCtrlTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/StaticTextEditControlTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/ButtonControlsTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/PPDBindingTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/PPDPopupControlTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/PPDCheckBoxTRAVWatermark.cpp
        ${TRAV_FRAMEWORK_DIR}/PPDNumberControlsTRAVWatermark.cpp)
    target_compile_definitions(${name}
        PRIVATE TRAV_PLUGIN_KIND=${ARG_KIND}
        PUBLIC TRAV_BUILD=${build} TRAV_BUILD_SUFFIX=${ARG_SUFFIX} TRAV_BUILD_ALIASES=${aliases})
    set_target_properties(${name} PROPERTIES
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${name} PUBLIC trav_framework_objects platform_ui_controls qtrenclib)
endfunction()

# trav_add_plugin_module(<target> KIND <k> SUFFIX <suffix> PRINCIPAL_CLASS <class>
#                        IDENTIFIER <bundle id> SOURCES <files...> [LIBS <targets...>]
#                        [RESOURCES <folder>] [VERSION <bundle version>]
#                        [INFO_KEYS <file>] [TESTING])
#
# A print-dialog plug-in module (mfp_add_pde_plugin: hidden visibility, a version script that
# exports only the factory, every static library linked with --exclude-libs,ALL) with its own
# build of the framework, the PPD helpers and the QTR scrambler, whose extern "C" functions are
# thus kept inside: plug-ins in one process never interpose each other's framework or QTR.
function(trav_add_plugin_module target)
    cmake_parse_arguments(ARG "TESTING"
        "KIND;SUFFIX;PRINCIPAL_CLASS;IDENTIFIER;RESOURCES;VERSION;INFO_KEYS"
        "SOURCES;LIBS" ${ARGN})
    if(ARG_TESTING AND NOT MFP_BUILD_TESTS)
        return()
    endif()
    trav_add_framework(${target}_trav KIND ${ARG_KIND} SUFFIX ${ARG_SUFFIX})
    set(options)
    if(ARG_TESTING)
        list(APPEND options TESTING)
    endif()
    if(ARG_RESOURCES)
        list(APPEND options RESOURCES ${ARG_RESOURCES})
    endif()
    if(ARG_VERSION)
        list(APPEND options VERSION ${ARG_VERSION})
    endif()
    if(ARG_INFO_KEYS)
        list(APPEND options INFO_KEYS ${ARG_INFO_KEYS})
    endif()
    mfp_add_pde_plugin(${target} ${options}
        PRINCIPAL_CLASS ${ARG_PRINCIPAL_CLASS} IDENTIFIER ${ARG_IDENTIFIER}
        SOURCES ${ARG_SOURCES} LIBS ${target}_trav ${ARG_LIBS})
endfunction()
