# Compiler settings shared by every target.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
endif()

# The sanitizers' reports need line tables, not full debug information: with -g1 the two hundred
# or so sanitized test programs link much faster and take a fraction of the disk, and the fuzz
# build (RelWithDebInfo) compiles faster. -DMFP_DEBUG_INFO=-g gives a debugger everything back.
set(MFP_DEBUG_INFO "-g1" CACHE STRING "Debug information of the Debug and fuzz builds")
set(CMAKE_C_FLAGS_DEBUG "${MFP_DEBUG_INFO}")
set(CMAKE_CXX_FLAGS_DEBUG "${MFP_DEBUG_INFO}")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 ${MFP_DEBUG_INFO} -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 ${MFP_DEBUG_INFO} -DNDEBUG")

find_program(MFP_CCACHE ccache)
if(MFP_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${MFP_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${MFP_CCACHE})
endif()

# Image results must be bit-exact across builds: no contraction into FMA, never fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra -Wpedantic)
# __FILE__ names a source relative to the tree: the unity units include their sources by absolute
# path, and the file names the test macros and status calls expand would otherwise make every
# clone's preprocessed units differ, so that no other folder's compiler cache could serve them.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
if(MFP_WERROR)
    add_compile_options(-Werror)
    # g++ 12 at -O2/-O3 reports maybe-uninitialized inside std::variant moves and restrict
    # inside std::string concatenation (known false positives); keep them visible in optimised
    # builds without failing them.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        add_compile_options(-Wno-error=maybe-uninitialized -Wno-error=restrict)
    endif()
endif()

# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer; the threaded tests
# also run in a build with MFP_SANITIZER=thread.
set(MFP_SANITIZER "address,undefined" CACHE STRING "Sanitizers of the Debug build")
if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT MFP_BUILD_FUZZ)
    set(MFP_SANITIZE -fsanitize=${MFP_SANITIZER} -fno-omit-frame-pointer)
    if(MFP_SANITIZER MATCHES "undefined")
        list(APPEND MFP_SANITIZE -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${MFP_SANITIZE})
    add_link_options(${MFP_SANITIZE})
endif()

if(MFP_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "MFP_BUILD_FUZZ needs clang (CXX=clang++)")
    endif()
    set(MFP_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_compile_options(${MFP_FUZZ_FLAGS})
    add_link_options(-fsanitize=address,undefined)
endif()

# LLVM's linker for the address-sanitized test build where it is installed: that build links some
# 500 programs and modules of a few hundred megabytes each, and no compiler cache keeps a link.
# The other builds keep the GNU linker: lld takes archive members for any undefined symbol
# wherever the archive stands on the line, and in the Release build it so takes the virtual
# scanner's properties into a test that never calls them, whose scan engine the device module
# only gets at run time.
find_program(MFP_LLD ld.lld)
if(MFP_LLD AND CMAKE_BUILD_TYPE STREQUAL "Debug" AND MFP_SANITIZER MATCHES "address"
   AND NOT MFP_BUILD_FUZZ)
    add_link_options(-fuse-ld=lld)
endif()
