/*
 * Checks the DER encoder and its sink, WriteBuffer. Each encoding case runs through encode(),
 * which measures with a null sink and then writes to memory, and through asn1parse(), which writes
 * a file and lets the openssl command read it. The other tests cover refused input, appended
 * files, file permissions, links and short writes. They need the openssl program and POSIX calls
 * such as fork() and umask().
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/vrx_der.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/write_buffer.h"

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Encoder = std::function<long(WriteBuffer*)>;

// Measures, then writes into memory: both counts must agree.
Bytes encode(const Encoder& encoder) {
    const long measured = encoder(nullptr);
    EXPECT_GT(measured, 0);
    // Eight spare bytes hold 0xEE, so a short overrun shows as a changed byte and still stays
    // inside the vector.
    Bytes out(static_cast<std::size_t>(measured > 0 ? measured : 0) + 8, 0xEE);
    WriteBuffer sink(out.data());
    EXPECT_EQ(encoder(&sink), measured);
    EXPECT_EQ(sink.written(), measured);
    EXPECT_EQ(out[static_cast<std::size_t>(measured)], 0xEE) << "wrote past its count";
    out.resize(static_cast<std::size_t>(measured > 0 ? measured : 0));
    return out;
}

// Writes through a file sink and reads it back with openssl asn1parse.
std::string asn1parse(const fmtlib_testing::TempDir& dir, const Encoder& encoder) {
    const std::string path = dir.file("der.bin");
    {
        // The inner block ends the sink's life before openssl opens the file.
        WriteBuffer file(path.c_str());
        EXPECT_TRUE(file.isUsable());
        EXPECT_GT(encoder(&file), 0);
    }
    int status = -1;
    const std::string out =
        fmtlib_testing::run_command("openssl asn1parse -inform DER -in " + path, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// A value of the given length inside an OCTET STRING, so asn1parse sees the length form.
Encoder octets(unsigned long n) {
    return [n](WriteBuffer* sink) {
        return VrxDer::EncodeConstructed(0x04, sink, [n](WriteBuffer* s) {
            const Bytes body(n, 0x5A);
            return VrxDer::EncodeBytes(body.data(), n, s);
        });
    };
}

struct DerCase {
    const char* name;
    Encoder encoder;
    Bytes prefix;        // the encoding starts with these bytes
    std::size_t size;    // and has this many in all
    const char* parsed;  // what asn1parse shows for it
};

TEST(VrxDer, EncodingsMatchTheirBytesAndOpenssl) {
    const unsigned char bits = 0xF0;
    // The octet lengths sit where the length form changes: 127 is the last that fits in one byte,
    // 128 needs 81 80, 300 takes two length bytes and 70000 three. The size counts tag, length and
    // content, so 70000 gives 1 + 4 + 70000 = 70005.
    const std::vector<DerCase> cases = {
        {"length 127", octets(127), {0x04, 0x7F, 0x5A}, 129, "hl=2 l= 127 prim: OCTET STRING"},
        {"length 128",
         octets(128),
         {0x04, 0x81, 0x80, 0x5A},
         131,
         "hl=3 l= 128 prim: OCTET STRING"},
        {"length 300",
         octets(300),
         {0x04, 0x82, 0x01, 0x2C, 0x5A},
         304,
         "hl=4 l= 300 prim: OCTET STRING"},
        {"length 70000",
         octets(70000),
         {0x04, 0x83, 0x01, 0x11, 0x70, 0x5A},
         70005,
         "hl=5 l=70000 prim: OCTET STRING"},
        {"integer 0",
         [](WriteBuffer* s) { return VrxDer::EncodeInteger(0, s); },
         {0x02, 0x01, 0x00},
         3,
         "INTEGER           :00"},
        {"integer 1",
         [](WriteBuffer* s) { return VrxDer::EncodeInteger(1, s); },
         {0x02, 0x01, 0x01},
         3,
         "INTEGER           :01"},
        {"integer 200",
         [](WriteBuffer* s) { return VrxDer::EncodeInteger(200, s); },
         {0x02, 0x02, 0x00, 0xC8},
         4,
         "INTEGER           :C8"},
        {"integer 256",
         [](WriteBuffer* s) { return VrxDer::EncodeInteger(256, s); },
         {0x02, 0x02, 0x01, 0x00},
         4,
         "INTEGER           :0100"},
        {"bit string",
         [&](WriteBuffer* s) { return VrxDer::EncodeBitString(1, 0, &bits, s); },
         {0x03, 0x02, 0x00, 0xF0},
         4,
         "prim: BIT STRING"},
        {"enveloped data",
         [](WriteBuffer* s) { return VrxDer::EncodeObjectIdentifier("1.2.840.113549.1.7.3", s); },
         {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03},
         11,
         ":pkcs7-envelopedData"},
        {"signing time",
         [](WriteBuffer* s) { return VrxDer::EncodeObjectIdentifier("1.2.840.113549.1.9.5", s); },
         {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05},
         11,
         ":signingTime"},
        {"aes-128-cbc",
         [](WriteBuffer* s) { return VrxDer::EncodeObjectIdentifier("2.16.840.1.101.3.4.1.2", s); },
         {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x02},
         11,
         ":aes-128-cbc"},
        {"aes-256-cbc",
         [](WriteBuffer* s) {
             // Arcs 2 and 16 share the byte 2 * 40 + 16 = 0x60, and the last arc, 42, fits in one
             // byte as 0x2A.
             return VrxDer::EncodeObjectIdentifier("2.16.840.1.101.3.4.1.42", s);
         },
         {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x2A},
         11,
         ":aes-256-cbc"},
        {"utc time",
         [](WriteBuffer* s) { return VrxDer::EncodeUTCTime(2024, 0, 5, 9, 3, 7, s); },
         {0x17, 0x0D, '2', '4', '0', '1', '0', '5', '0', '9', '0', '3', '0', '7', 'Z'},
         15,
         "UTCTIME           :240105090307Z"},
    };
    fmtlib_testing::TempDir dir;
    for (const DerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = encode(c.encoder);
        // Stops the test on a wrong size, so the prefix below is not read past the end of bytes.
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())),
                  c.prefix);
        // The second run of openssl happens only on a failure, to put its output into the message.
        EXPECT_NE(asn1parse(dir, c.encoder).find(c.parsed), std::string::npos)
            << asn1parse(dir, c.encoder);
    }
}

TEST(VrxDer, RefusesWhatItCannotEncodeAndWritesNothing) {
    // In order: a letter, an empty arc, an empty last arc, a single arc, an arc of 2^31 and a
    // leading space.
    const char* const badIdentifiers[] = {"1.2.x", "1..2", "1.2.", "7", "1.2.2147483648", " 1.2"};
    for (const char* text : badIdentifiers) {
        SCOPED_TRACE(text);
        unsigned char area[32] = {};
        WriteBuffer sink(area);
        EXPECT_EQ(VrxDer::EncodeObjectIdentifier(text, &sink), -1);
        EXPECT_EQ(sink.written(), 0);
    }
    EXPECT_EQ(VrxDer::BinarizeObjectIdentifier("", nullptr), 0);
    // One byte for 1.2, then five for 2^31 - 1, whose 31 bits need five groups of seven.
    EXPECT_EQ(VrxDer::BinarizeObjectIdentifier("1.2.2147483647", nullptr), 6);

    unsigned char area[32] = {};
    WriteBuffer sink(area);
    EXPECT_EQ(VrxDer::EncodeUTCTime(2024, 99, 5, 9, 3, 7, &sink), -1);  // month 100
    EXPECT_EQ(VrxDer::EncodeUTCTime(2024, 0, -1, 9, 3, 7, &sink), -1);
    // The next call uses the same sink and its result is read from the start of area, so nothing
    // may have been written yet.
    EXPECT_EQ(sink.written(), 0);
    // The year keeps its last two digits.
    EXPECT_EQ(VrxDer::EncodeUTCTime(124, 11, 31, 23, 59, 59, &sink), 15);
    // Skips the tag and length bytes; year 124 gives 24, and month 11 is December.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area) + 2, 13), "241231235959Z");
}

TEST(WriteBuffer, MemoryWritesAndRefusals) {
    unsigned char area[8] = {};
    WriteBuffer sink(area);
    const unsigned char data[] = {1, 2, 3};
    // Three refusals, for zero length, null data and negative length, must neither move the count
    // nor touch the area.
    EXPECT_EQ(sink.Write(data, 0), -1);
    EXPECT_EQ(sink.Write(nullptr, 3), -1);
    EXPECT_EQ(sink.Write(data, -1), -1);
    EXPECT_EQ(sink.written(), 0);
    EXPECT_EQ(area[0], 0);
    EXPECT_EQ(sink.Write(data, 3), 3);
    EXPECT_EQ(sink.Write(static_cast<unsigned char>(9)), 1);
    EXPECT_EQ(Bytes(area, area + 5), (Bytes{1, 2, 3, 9, 0}));

    // The cast picks the memory constructor; a bare nullptr could also mean the one that takes a
    // path.
    WriteBuffer none(static_cast<unsigned char*>(nullptr));
    EXPECT_EQ(none.Write(data, 3), -1);
}

TEST(WriteBuffer, AppendsAnotherFile) {
    fmtlib_testing::TempDir dir;
    Bytes content(3000);
    // The factor 7 is odd, so the bytes run through all 256 values, zero included, before they
    // repeat.
    for (std::size_t k = 0; k < content.size(); ++k) content[k] = static_cast<std::uint8_t>(k * 7);
    fmtlib_testing::write_file(dir.file("in"), content);

    Bytes area(content.size() + 1, 0);
    WriteBuffer memory(area.data());
    EXPECT_EQ(memory.Write(static_cast<unsigned char>(0xAB)), 1);
    EXPECT_EQ(memory.Write(dir.file("in").c_str()), 3000);
    EXPECT_EQ(area[0], 0xAB);
    EXPECT_EQ(Bytes(area.begin() + 1, area.end()), content);

    {
        WriteBuffer file(dir.file("out").c_str());
        EXPECT_EQ(file.Write(dir.file("in").c_str()), 3000);
        // A source that does not exist must leave the output as it was, which the comparison after
        // the block checks.
        EXPECT_EQ(file.Write(dir.file("missing").c_str()), -1);
    }
    EXPECT_EQ(fmtlib_testing::read_file(dir.file("out")), content);
}

TEST(WriteBuffer, FilesAreNewOwnerOnlyAndNeverFollowALink) {
    fmtlib_testing::TempDir dir;
    const unsigned char data[] = {'k', 'e', 'y'};
    // With no umask in force, the 0600 found below must come from WriteBuffer itself.
    const mode_t old = ::umask(0);
    {
        fmtlib_testing::write_file(dir.file("left"), Bytes(50, 'x'));
        // The name already holds 50 bytes; afterwards just the 3 new ones may remain, so the old
        // content must be gone.
        WriteBuffer file(dir.file("left").c_str());
        EXPECT_EQ(file.Write(data, 3), 3);
    }
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("left").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fmtlib_testing::read_file(dir.file("left")), Bytes(data, data + 3));

    // A link planted under the name is replaced; its target stays as it was.
    fmtlib_testing::write_file(dir.file("target"), Bytes{'t'});
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    {
        WriteBuffer file(dir.file("link").c_str());
        EXPECT_EQ(file.Write(data, 3), 3);
    }
    EXPECT_EQ(fmtlib_testing::read_file(dir.file("target")), Bytes{'t'});
    // lstat() looks at the name itself, while stat() would follow a link and report its target.
    ASSERT_EQ(::lstat(dir.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    const std::string tooLong(WriteBuffer::kMaxPath + 1, 'p');
    WriteBuffer refused(tooLong.c_str());
    EXPECT_FALSE(refused.isUsable());
    EXPECT_EQ(refused.Write(data, 3), -1);
}

TEST(WriteBuffer, AShortFileWriteIsAFailure) {
    fmtlib_testing::TempDir dir;
    const std::string path = dir.file("short");
    // A child process takes the file size limit, because a limit set here would hold for the other
    // tests too.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write over the 10-byte limit comes back short or with an error
        // instead of killing the process.
        const rlimit limit{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Bytes data(100, 'd');
        WriteBuffer file(path.c_str());
        const int first = file.Write(data.data(), 100);
        const int second = file.Write(static_cast<unsigned char>('d'));
        ::_exit(first == -1 && second == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kvdlib
