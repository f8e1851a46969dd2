// Test support: the paths of the source and build trees' files, from paths relative to their
// roots. Every test runs with MFP_SOURCE_DIR and MFP_BINARY_DIR set to the roots, so that no
// absolute path is compiled into a test and a copy of the tree in another folder builds the same.
#pragma once

#include <string>

namespace mfp::testing {

// <source root>/<relative>; aborts with a message when MFP_SOURCE_DIR is not set.
std::string SourcePath(const std::string& relative);

// <build root>/<relative>; aborts with a message when MFP_BINARY_DIR is not set.
std::string BuildPath(const std::string& relative);

}  // namespace mfp::testing
