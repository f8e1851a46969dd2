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
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("MFP_SOURCE_DIR")) / "testdata/fuzz/qvjpeg";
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
