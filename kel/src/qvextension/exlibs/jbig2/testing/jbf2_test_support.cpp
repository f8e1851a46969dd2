#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

qvccitt_testing::BitPage jbf2_random_page(std::uint32_t width, std::uint32_t height,
                                          std::uint32_t seed) {
    qvccitt_testing::BitPage page = qvccitt_testing::blank_page(width, height);
    std::mt19937 random(seed);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            if (random() % 2 == 0) {
                page.set(x, y);
            }
        }
    }
    return page;
}

qvccitt_testing::BitPage jbf2_text_like_page(std::uint32_t width, std::uint32_t height,
                                             std::uint32_t seed) {
    qvccitt_testing::BitPage page = qvccitt_testing::text_page(width, height, seed);
    if (height > 4) {
        std::copy_n(page.row(2), page.row_bytes(), page.row(3));
    }
    return page;
}

std::vector<std::uint8_t> jbf2_jbig2dec_page(const std::vector<std::uint8_t>& stream) {
    char in[] = "/tmp/jbf2_in_XXXXXX";
    const int fd = mkstemp(in);
    if (fd < 0 || write(fd, stream.data(), stream.size()) != static_cast<ssize_t>(stream.size())) {
        return {};
    }
    close(fd);
    const std::string out = std::string(in) + ".pbm";
    const std::string command =
        "jbig2dec -e -t pbm -o " + out + " " + std::string(in) + " > /dev/null 2>&1";
    std::vector<std::uint8_t> rows;
    if (std::system(command.c_str()) == 0) {
        std::ifstream file(out, std::ios::binary);
        std::string magic;
        std::uint32_t width = 0, height = 0;
        file >> magic >> width >> height;
        file.get();
        rows.assign(std::istreambuf_iterator<char>(file), {});
    }
    unlink(in);
    unlink(out.c_str());
    return rows;
}
