/*
 * Joins a relative path to a root read from the environment: with MFP_SOURCE_DIR=/src,
 * SourcePath("a/b") gives "/src/a/b".
 */
#include "Common/testing/TestPaths.h"

#include <cstdio>
#include <cstdlib>

namespace mfp::testing {
namespace {

std::string UnderRoot(const char* variable, const std::string& relative) {
    const char* root = std::getenv(variable);
    // An empty value counts as unset; otherwise the result would start at the filesystem root.
    if (root == nullptr || *root == '\0') {
        std::fprintf(stderr, "%s is not set: cannot find %s (run the test through ctest)\n",
                     variable, relative.c_str());
        std::abort();
    }
    return std::string(root) + "/" + relative;
}

}  // namespace

std::string SourcePath(const std::string& relative) {
    return UnderRoot("MFP_SOURCE_DIR", relative);
}

std::string BuildPath(const std::string& relative) { return UnderRoot("MFP_BINARY_DIR", relative); }

}  // namespace mfp::testing
