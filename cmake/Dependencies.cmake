# Debian packages the code links against; scripts/install-deps.sh installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(EXPAT REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(TIFF REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)
pkg_check_modules(CHARLS IMPORTED_TARGET charls)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# The editor's LDAP import: the directory client and the SASL layer of its GSSAPI bind.
pkg_check_modules(LDAP REQUIRED IMPORTED_TARGET ldap lber)
pkg_check_modules(SASL2 REQUIRED IMPORTED_TARGET libsasl2)

if(MFP_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(MFP_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()

# OpenCV's core and imgproc (libopencv-core-dev, libopencv-imgproc-dev) are test oracles and
# benchmark references only; the packages ship no CMake or pkg-config file of their own.
if(MFP_BUILD_TESTS OR MFP_BUILD_BENCH)
    find_path(MFP_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
    find_library(MFP_OPENCV_CORE_LIBRARY opencv_core REQUIRED)
    find_library(MFP_OPENCV_IMGPROC_LIBRARY opencv_imgproc REQUIRED)
    add_library(OpenCV::core UNKNOWN IMPORTED)
    set_target_properties(OpenCV::core PROPERTIES
        IMPORTED_LOCATION "${MFP_OPENCV_CORE_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${MFP_OPENCV_INCLUDE_DIR}")
    add_library(OpenCV::imgproc UNKNOWN IMPORTED)
    set_target_properties(OpenCV::imgproc PROPERTIES
        IMPORTED_LOCATION "${MFP_OPENCV_IMGPROC_LIBRARY}"
        INTERFACE_LINK_LIBRARIES OpenCV::core)
endif()

find_program(MFP_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT MFP_PYTHON3)
    find_program(MFP_PYTHON3 python3 REQUIRED)
endif()

# Qt 6 Widgets under the window layer of platform/ui (qt6-base-dev); QTest for its widget tests.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
if(MFP_BUILD_TESTS)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    # QtTest defines each test's source and build folder (for QFINDTESTDATA, which no test
    # uses): absolute paths in every compile line keep a clone in another folder from hitting
    # the compiler cache.
    get_target_property(_mfp_qttest_defines Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER _mfp_qttest_defines EXCLUDE REGEX "^QT_TESTCASE_")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_mfp_qttest_defines}")
endif()

# libcups (libcups2-dev, which ships no pkg-config file): printers, PPDs and jobs of the
# print-dialog host.
find_path(MFP_CUPS_INCLUDE_DIR cups/ppd.h REQUIRED)
find_library(MFP_CUPS_LIBRARY cups REQUIRED)
add_library(Cups::cups UNKNOWN IMPORTED)
set_target_properties(Cups::cups PROPERTIES
    IMPORTED_LOCATION "${MFP_CUPS_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES "${MFP_CUPS_INCLUDE_DIR}")
