#include "kel/src/qvextension/exlibs/fmtlib/secfmt/secfmt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        names.insert(e.path().string() + ":" +
                     std::to_string(e.is_regular_file() ? fs::file_size(e.path()) : 0));
    }
    return names;
}

TEST(SecFmt, EveryFunctionRefusesAndTouchesNothing) {
    const fs::path dir = fs::temp_directory_path() / ("secfmt_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string plain = (dir / "plain.bin").string(), out = (dir / "out.p7").string();
    std::ofstream(plain) << "message";
    const std::set<std::string> before = listing(dir);

    std::array<std::uint8_t, 10240> area;
    area.fill(0xA5);
    const std::array<std::uint8_t, 10240> canary = area;
    const std::uint8_t key[16] = {1, 2, 3};
    std::int64_t index = 0;
    SecFmtCert_t cert{1, 1, nullptr, &index, nullptr};
    const SecFmtData_t data{key, sizeof key};

    EXPECT_EQ(SecFmtInit(), -1);
    for (int digest : {33, 34, 35, 36}) EXPECT_EQ(SecFmtStartHash(digest), -1);
    EXPECT_EQ(SecFmtProceedHash(0, key, sizeof key), -1);
    EXPECT_EQ(SecFmtEndHash(0, area.data()), -1);
    EXPECT_EQ(SecFmtGetHashBytes(), -1);
    for (int cipher : {17, 18, 19, 20, 22}) {
        EXPECT_EQ(SecFmtStartEncryption(cipher, key, area.data()), -1);
        EXPECT_EQ(SecFmtGetEncryptBlockBytes(cipher), -1);
    }
    EXPECT_EQ(SecFmtProceedEncryption(0, key, sizeof key, area.data()), -1);
    EXPECT_EQ(SecFmtEndEncryption(0, area.data()), -1);
    EXPECT_EQ(SecFmtGetCertificateData(&cert, area.data()), -1);
    EXPECT_EQ(SecFmtGetCertificateData(nullptr, nullptr), -1);
    EXPECT_EQ(SecFmtGetPKCS7EnvelopedData_FileToFile(&cert, 21, plain.c_str(), out.c_str()), -1);
    EXPECT_EQ(SecFmtGetPKCS7EnvelopedData_MemToFile(&cert, 21, &data, out.c_str()), -1);
    EXPECT_EQ(SecFmtGetPKCS7EnvelopedDataSize(), INT64_C(-1));
    EXPECT_EQ(SecFmtGetPKCS7SignedDataSize(&cert, 33, 1, 0, 0), INT64_C(-1));
    EXPECT_EQ(SecFmtGetPKCS7SignedDataSize(nullptr, 36, 2, 30, 0), INT64_C(-1));
    EXPECT_EQ(SecFmtStartPKCS7SignedData(&cert, 33, 1), -1);
    EXPECT_EQ(SecFmtProceedPKCS7SignedData(0, &data), -1);
    EXPECT_EQ(SecFmtSetAuthAttToPKCS7SignedData(0, &data), -1);
    EXPECT_EQ(SecFmtSetUnauthAttToPKCS7SignedData(), -1);
    EXPECT_EQ(SecFmtGetDigestInPKCS7SignedData(), -1);
    EXPECT_EQ(SecFmtGetEncryptedDigestInPKCS7SignedData(), -1);
    EXPECT_EQ(SecFmtEndPKCS7SignedData(0, area.data()), -1);
    EXPECT_EQ(SecFmtEndPKCS7SignedData(-1, nullptr), -1);

    EXPECT_EQ(area, canary);
    EXPECT_EQ(listing(dir), before);
    fs::remove_all(dir);
}

}  // namespace
