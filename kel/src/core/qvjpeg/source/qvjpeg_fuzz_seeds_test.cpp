// The fuzz target's seeds (the oracle streams and the damaged cases) replayed under the
// sanitizers of the test build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "kel/src/core/qvjpeg/fuzz/qvjpeg_fuzz_input.h"

namespace {

TEST(QvjpegFuzzSeeds, ReplayWithoutFault) {
    const char* source = std::getenv("MFP_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "run through ctest";
    const std::filesystem::path folder = std::filesystem::path(source) / "testdata/fuzz/qvjpeg";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        qvjpeg_fuzz::decode_input(bytes.data(), bytes.size());
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}

}  // namespace
