// Backup files: what an independent reader finds in a written file, the round trip, and the
// restore of damaged files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Listernak/DeviceAccess/LSTKDataSet.h"
#include "Listernak/DeviceAccess/PABBytes.h"
#include "Listernak/DeviceAccess/testing/HexText.h"
#include "Listernak/DeviceAccess/testing/LstkRecords.h"
#include "Listernak/DeviceAccess/testing/RecordingLogger.h"
#include "platform/cf/testing/CFTestSupport.h"
#include "platform/clock/Clock.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using lstktest::SetText;

// Has to equal the key the library uses in the test environment, since the tests decipher and
// re-encipher written files with it. The same bytes are spelled out again in Check and in the
// pycryptodome call, so the three change together.
const Bytes kKey = lstktest::FromHex("6f0b93c2d7e415");

// A file that cannot be opened gives an empty result, not an error.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Binary mode keeps the CR LF pairs as they are; an existing file is truncated first.
void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The numbers leave gaps on purpose: fax 1 and 3 and e-mail 5 make the deletion lists come out as
// split ranges. The group refers to both faxes, the subject has non-ASCII letters, and the two
// MYFAX records are there to show that this kind is not carried over.
LSTKDATA SampleSet() {
    LSTKDATA data;
    tag_LSTK_FAX one = lstktest::FaxRecord(1, u"Office", u"0301-555");
    one.flag = 3;
    data.Records<tag_LSTK_FAX>() = {one, lstktest::FaxRecord(3, u"Home", u"0301-777")};
    tag_LSTK_FAX_GROUP group{};
    group.id = 2;
    SetText(group.name, u"All");
    group.memberCount = 2;
    group.memberIds[0] = 1;
    group.memberIds[1] = 3;
    data.Records<tag_LSTK_FAX_GROUP>() = {group};
    tag_LSTK_EMAIL email{};
    email.id = 5;
    SetText(email.name, u"Ann");
    SetText(email.address, u"ann@example.com");
    data.Records<tag_LSTK_EMAIL>() = {email};
    tag_LSTK_SERVERADDRESS server{};
    server.id = 4;
    server.type = 1;
    server.port = 445;
    SetText(server.name, u"Scans");
    SetText(server.password, u"secret");
    data.Records<tag_LSTK_SERVERADDRESS>() = {server};
    tag_LSTK_EMAIL_SUBJECT subject{};
    SetText(subject.subject, u"Scan \u00e9t\u00e9");
    data.Records<tag_LSTK_EMAIL_SUBJECT>() = {subject};
    data.Records<tag_LSTK_MYFAX>().resize(2);
    return data;
}

template <class Record>
bool SameRecords(const LSTKDATA& a, const LSTKDATA& b) {
    // Compares whole structs, so the bytes behind a text's terminator count as well and a restored
    // record must match there too. The empty case is split off because data() may then be null.
    const auto& x = a.Records<Record>();
    const auto& y = b.Records<Record>();
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(Record)) == 0);
}

class LstkBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fresh registry has to come first: the logger registers with the one in place when it
        // is constructed.
        LogUtils::InitInfrastructure();
        logger_ = std::make_unique<lstktest::RecordingLogger>();
    }
    std::string PathOf(const char* name) const { return folder_.path() + "/" + name; }
    std::uint32_t Backup(const std::string& path, const LSTKDATA& data) {
        // The temporary string lives until the end of the full expression, and so through the
        // call.
        return Lstk_Backup(cftest::str(path).get(), &data);
    }
    std::uint32_t Restore(const std::string& path, LSTKDATA& out) {
        return Lstk_Restore(cftest::str(path).get(), &out);
    }
    std::string Check(const std::string& path) {
        // Runs a separate Python reader, so an error shared by Backup and Restore still shows.
        // Both environment variables must be set.
        return cftest::run(
            std::string(std::getenv("MFP_PYTHON3")) + " " + std::getenv("MFP_SOURCE_DIR") +
            "/Listernak/DeviceAccess/testing/check_lstk_backup.py " + path + " 6f0b93c2d7e415");
    }
    std::string LastLine() const {
        return logger_->Messages().empty() ? "" : logger_->Messages().back().text;
    }

    cftest::ScratchFolder folder_;
    std::unique_ptr<lstktest::RecordingLogger> logger_;
};

TEST_F(LstkBackupTest, EmptySetDeletesEveryNumberUpToTheLimits) {
    // Fixes the date the file carries: 5:06 on 4 March 2026 becomes 202603040506 in the report.
    platform::FixedClock clock({platform::utcSeconds(2026, 3, 4, 5, 6), 0});
    platform::setClockForTesting(&clock);
    const std::string path = PathOf("empty.ndk");
    ASSERT_EQ(Backup(path, LSTKDATA()), 0u);
    platform::setClockForTesting(nullptr);
    // Type 2 blocks list deletions and type 1 blocks entries. With nothing in use, every number up
    // to a kind's limit is free, hence 1-100, 1-10, 1-200, 1-6 and 1-32. Kinds 5 and 6 have no
    // deletions and still write one text each.
    EXPECT_EQ(Check(path),
              "signature TORVE-AIO-WQS\n"
              "date 202603040506\n"
              "blocks 8\n"
              "block 0 type 2 kind 0 count 100 ids 1-100\n"
              "block 0 type 2 kind 1 count 10 ids 1-10\n"
              "block 1 type 1 kind 0 count 0\n"
              "block 1 type 1 kind 1 count 0\n"
              "block 2 type 2 kind 3 count 200 ids 1-200\n"
              "block 2 type 2 kind 4 count 6 ids 1-6\n"
              "block 3 type 1 kind 3 count 0\n"
              "block 3 type 1 kind 4 count 0\n"
              "block 4 type 2 kind 2 count 32 ids 1-32\n"
              "block 5 type 1 kind 2 count 0\n"
              "block 6 type 1 kind 5 count 1\n"
              "block 7 type 1 kind 6 count 1\n");
    EXPECT_EQ(cftest::run("stat -c %a " + path), "600\n");

    LSTKDATA restored;
    EXPECT_EQ(Restore(path, restored), 0u);
    EXPECT_TRUE(restored.Records<tag_LSTK_FAX>().empty());
    EXPECT_TRUE(restored.Records<tag_LSTK_SERVERADDRESS>().empty());
    // No subject and body travel as empty texts.
    ASSERT_EQ(restored.Records<tag_LSTK_EMAIL_SUBJECT>().size(), 1u);
    EXPECT_EQ(restored.Records<tag_LSTK_EMAIL_SUBJECT>()[0].subject[0], 0);
    EXPECT_EQ(restored.Records<tag_LSTK_EMAIL_BODY>().size(), 1u);
}

TEST_F(LstkBackupTest, RecordsComeBackAndTheFileNamesTheFreeNumbers) {
    const std::string path = PathOf("set.ndk");
    const LSTKDATA data = SampleSet();
    ASSERT_EQ(Backup(path, data), 0u);
    const std::string report = Check(path);
    // Of 200 fax numbers 1 and 3 are taken, which leaves 198 free ones: 2 and 4 to 200. Below,
    // e-mail number 5 leaves 99 of 100.
    EXPECT_NE(report.find("block 2 type 2 kind 3 count 198 ids 2,4-200\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("block 3 type 1 kind 3 count 2\n"), std::string::npos);
    EXPECT_NE(report.find("block 0 type 2 kind 0 count 99 ids 1-4,6-100\n"), std::string::npos);

    LSTKDATA restored;
    // One record here against two in the saved set tells "left alone" (1) from "copied" (2) and
    // "cleared" (0).
    restored.Records<tag_LSTK_MYFAX>().resize(1);
    ASSERT_EQ(Restore(path, restored), 0u);
    EXPECT_TRUE(SameRecords<tag_LSTK_FAX>(restored, data));
    EXPECT_EQ(restored.Records<tag_LSTK_FAX>()[0].flag, 3);
    EXPECT_TRUE(SameRecords<tag_LSTK_FAX_GROUP>(restored, data));
    EXPECT_TRUE(SameRecords<tag_LSTK_EMAIL>(restored, data));
    EXPECT_TRUE(SameRecords<tag_LSTK_SERVERADDRESS>(restored, data));
    EXPECT_TRUE(SameRecords<tag_LSTK_EMAIL_SUBJECT>(restored, data));
    EXPECT_EQ(restored.Records<tag_LSTK_MYFAX>().size(), 1u);  // not part of a backup

    // A second backup replaces the file and keeps it private.
    ::chmod(path.c_str(), 0644);
    // The file was just opened up to 0644, so 600 afterwards shows that the new file does not
    // inherit the old one's mode.
    ASSERT_EQ(Backup(path, LSTKDATA()), 0u);
    EXPECT_EQ(cftest::run("stat -c %a " + path), "600\n");
}

// The parts of a written file, to damage one and seal the rest again.
struct BackupBytes {
    explicit BackupBytes(Bytes file) : bytes(std::move(file)) {
        const std::string text(bytes.begin(), bytes.end());
        // Finds the binary header behind the last job-language line; 10 is the length of
        // "DOWNLOAD" with CR LF. The offset is not updated later, so once a change has inserted or
        // removed bytes ahead of it, Word, SetWord and Seal no longer hit their fields.
        header = text.find("DOWNLOAD\r\n") + 10;
    }
    std::uint32_t Word(std::size_t at) const {
        return PAB::Scaler<std::uint32_t>(bytes.data(), header + at);
    }
    void SetWord(std::size_t at, std::uint32_t value) {
        PAB::Pack(bytes.data() + header + at, value);
    }
    std::size_t BodyAt() const { return header + 64; }
    std::uint32_t BodyLength() const { return Word(44); }
    // Both checksums again, after a change of the header or the body.
    void Seal() {
        // The body's sum goes first because the header's sum covers the word it is stored in.
        // Written out by hand instead of calling BackupChecksum, so the test does not lean on the
        // code it checks. BodyLength must lie within the file, as that many bytes are read.
        std::uint32_t sum = 0;
        for (std::size_t at = 0; at + 4 <= BodyLength(); at += 4)
            sum += PAB::Scaler<std::uint32_t>(bytes.data(), BodyAt() + at);
        SetWord(48, sum);
        std::uint32_t headerSum = 0;
        for (std::size_t at = 0; at < 60; at += 4) headerSum += Word(at);
        SetWord(60, headerSum);
    }
    Bytes Plain() const {
        // The length is the padded one, so the result may end in fill bytes behind the last block.
        Bytes plain(BodyLength());
        Lstk_Decode(kKey.data(), 7, plain.data(), bytes.data() + BodyAt(), BodyLength());
        return plain;
    }
    void SetPlain(const Bytes& plain) {
        // Enciphers in place over the old body, so plain must keep the size Plain returned; a
        // longer one would run into the closing sequence.
        Lstk_Encode(kKey.data(), 7, bytes.data() + BodyAt(), plain.data(),
                    static_cast<std::uint32_t>(plain.size()));
        Seal();
    }
    Bytes bytes;
    std::size_t header;
};

TEST_F(LstkBackupTest, DamagedFilesAreRefusedAndLeaveTheSetAsItWas) {
    const std::string good = PathOf("good.ndk");
    ASSERT_EQ(Backup(good, SampleSet()), 0u);
    const BackupBytes original(ReadAll(good));
    using Change = void (*)(BackupBytes&);
    // Each row makes one change to a good file. Rows with status 0 are variations Restore has to
    // accept; a null line means that the logged text is not compared.
    const struct {
        const char* what;
        Change change;
        std::uint32_t status;
        const char* line;
    } rows[] = {
        {"other family's signature",
         [](BackupBytes& f) {
             // Five letters are enough, as both signatures end in "-AIO-WQS". The header sum
             // covers them, so the file is sealed again and the signature is the only difference.
             std::memcpy(f.bytes.data() + f.header, "BESKA", 5);
             f.Seal();
         },
         0, nullptr},
        {"one more comment line",
         [](BackupBytes& f) {
             const std::string extra = "@PJL COMMENT anything at all\r\n";
             // Position 15 is just behind the 9-byte exit sequence and the 6 bytes of "@PJL" with
             // CR LF. The checksums do not cover these lines, so nothing is sealed.
             f.bytes.insert(f.bytes.begin() + 15, extra.begin(), extra.end());
         },
         0, nullptr},
        {"a changed body byte", [](BackupBytes& f) { f.bytes[f.BodyAt() + 9] ^= 1; }, 0x20000008,
         "Lstk_Restore: Bad binary data checksum\n"},
        {"a blank line",
         [](BackupBytes& f) {
             // Position 9 is right behind the exit sequence, so the empty line is the first one
             // read.
             f.bytes.insert(f.bytes.begin() + 9, {'\r', '\n'});
         },
         0x20000008, "Lstk_Restore: Bad @PJL line \r\n"},
        {"LF alone",
         [](BackupBytes& f) {
             // Splits the file at the binary header, so that CR LF pairs which happen to occur in
             // the enciphered part are not touched.
             std::string text(f.bytes.begin(),
                              f.bytes.begin() + static_cast<std::ptrdiff_t>(f.header));
             Bytes rest(f.bytes.begin() + static_cast<std::ptrdiff_t>(f.header), f.bytes.end());
             for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
             f.bytes.assign(text.begin(), text.end());
             f.bytes.insert(f.bytes.end(), rest.begin(), rest.end());
         },
         0x20000008, nullptr},
        {"no closing sequence", [](BackupBytes& f) { f.bytes.resize(f.bytes.size() - 9); },
         0x20000008, "Lstk_Restore: Bad UEL \n"},
        {"the address-book library's own signature",
         [](BackupBytes& f) {
             // All 16 bytes up to the date are cleared first: the new name has 8 characters and
             // would otherwise leave "O-WQS" of the old one behind it.
             std::memset(f.bytes.data() + f.header, 0, 16);
             std::memcpy(f.bytes.data() + f.header, "PLOV-WQS", 8);
             f.Seal();
         },
         0x20000008, "Lstk_Restore: Bad binary header\n"},
        {"body length 13",
         [](BackupBytes& f) {
             // 13 is no multiple of the cipher's 8 bytes. Seal then fits both sums to it, the
             // body's over the 12 bytes that make whole words, so the length itself has to be what
             // is refused.
             f.SetWord(44, 13);
             f.Seal();
         },
         0x20000008, "Lstk_Restore: Bad binary header\n"},
        {"body length beyond the file",
         [](BackupBytes& f) {
             // Seal would read far past the buffer with this length, so the header's sum alone is
             // made here and the body's stays. 0x7FFFFFF8 is a multiple of 8, so just its size is
             // wrong.
             const std::uint32_t sum = f.Word(48);
             f.SetWord(44, 0x7FFFFFF8);
             std::uint32_t headerSum = 0;
             f.SetWord(48, sum);
             for (std::size_t at = 0; at < 60; at += 4) headerSum += f.Word(at);
             f.SetWord(60, headerSum);
         },
         0x20000008, "Lstk_Restore: Bad binary header\n"},
        {"first block at 47",
         [](BackupBytes& f) {
             Bytes plain = f.Plain();
             // Offset 4 holds the start of the first block; 47 is one byte less than the
             // block-file header takes.
             PAB::Pack(plain.data() + 4, std::uint32_t{47});
             f.SetPlain(plain);
         },
         0x20000008, "Lstk_Restore: Bad PabFileHdr\n"},
        {"a block past the end",
         [](BackupBytes& f) {
             Bytes plain = f.Plain();
             // The size word of block 5, at 36. In 32 bits 48 + 0xFFFFFFF0 wraps to 32, so a
             // bounds check that adds offset and size in that width would let it pass.
             PAB::Pack(plain.data() + 16 + 4 * 5, std::uint32_t{0xFFFFFFF0});
             f.SetPlain(plain);
         },
         0x20000008, "Lstk_Restore: Bad Pab[5]\n"},
        {"a block too small for its sections",
         [](BackupBytes& f) {
             Bytes plain = f.Plain();
             // Block 0 ends 4 bytes early; block 1 starts there.
             PAB::Pack(plain.data() + 16, PAB::Scaler<std::uint32_t>(plain.data(), 16) - 4);
             // Block 1 grows by what block 0 lost, so the total and the starts of the later blocks
             // stay right and block 0 is the one to fail.
             PAB::Pack(plain.data() + 20, PAB::Scaler<std::uint32_t>(plain.data(), 20) + 4);
             f.SetPlain(plain);
         },
         0x20000008, "Lstk_Restore: Bad Pab[0]\n"},
    };
    for (const auto& row : rows) {
        // Each row starts from its own copy, so changes do not add up.
        BackupBytes damaged = original;
        row.change(damaged);
        const std::string path = PathOf("damaged.ndk");
        WriteAll(path, damaged.bytes);
        LSTKDATA out;
        // Three blank records serve as a marker: the sample has one e-mail, so 3 afterwards means
        // untouched and 1 means replaced.
        out.Records<tag_LSTK_EMAIL>().resize(3);
        logger_->Clear();
        EXPECT_EQ(Restore(path, out), row.status) << row.what;
        if (row.line != nullptr) {
            EXPECT_EQ(LastLine(), row.line) << row.what;
        }
        if (row.status == 0) {
            EXPECT_EQ(out.Records<tag_LSTK_FAX>().size(), 2u) << row.what;
        } else if (std::string(row.what) == "a block past the end") {
            // Blocks 0 to 4 were read: their kinds are replaced, the servers' block 5 is not.
            EXPECT_EQ(out.Records<tag_LSTK_EMAIL>().size(), 1u);
            EXPECT_EQ(out.Records<tag_LSTK_FAX>().size(), 2u);
            // The marker set held no servers to begin with, so empty means that block 5 added
            // none.
            EXPECT_TRUE(out.Records<tag_LSTK_SERVERADDRESS>().empty());
        } else {
            EXPECT_EQ(out.Records<tag_LSTK_EMAIL>().size(), 3u) << row.what;
            EXPECT_TRUE(out.Records<tag_LSTK_FAX>().empty()) << row.what;
        }
    }
    LSTKDATA out;
    // A missing file and a null path share one status, the parameter error; null data has its own.
    EXPECT_EQ(Restore(PathOf("missing.ndk"), out), 0x20000006u);
    EXPECT_EQ(Lstk_Restore(nullptr, &out), 0x20000006u);
    EXPECT_EQ(Lstk_Restore(cftest::str(good).get(), nullptr), 0x2000000au);
    EXPECT_EQ(Lstk_Backup(nullptr, &out), 0x20000006u);
    EXPECT_EQ(Lstk_Backup(cftest::str(good).get(), nullptr), 0x2000000au);
}

// A full disk halfway through the write (the file size limit, in a child): the old file stays.
TEST_F(LstkBackupTest, FailedWriteKeepsTheOldFile) {
    const std::string path = PathOf("old.ndk");
    WriteAll(path, Bytes{'o', 'l', 'd'});
    LSTKDATA big;
    // Two hundred entries make the file larger than the 4096 bytes the child may write.
    for (std::uint16_t id = 1; id <= 200; ++id)
        big.Records<tag_LSTK_FAX>().push_back(lstktest::FaxRecord(id, u"Name", u"0123"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit goes into a child because lowering the hard limit cannot be undone by an ordinary
    // process. SIGXFSZ is ignored so that the write fails with an error instead of killing the
    // child. _exit runs no destructors, which leaves the scratch folder to the parent. Exit code 3
    // stands for the expected status, 0 for another one.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(Lstk_Backup(cftest::str(path).get(), &big) == 0x20000102 ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only when the child ended by itself, not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(ReadAll(path), (Bytes{'o', 'l', 'd'}));
    // A single entry in the folder shows that the failed write left no partial file beside the old
    // one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
}

TEST_F(LstkBackupTest, CipherOfAShortLastPart) {
    const Bytes plain = lstktest::FromHex("00112233445566778899aabbcc");
    Bytes sealed(16, 0);
    // Thirteen bytes make two cipher blocks, so 16 comes back and sealed must have room for 16.
    EXPECT_EQ(Lstk_Encode(kKey.data(), 7, sealed.data(), plain.data(), 13), 16u);
    // pycryptodome's Blowfish of the zero-filled block agrees.
    const std::string oracle =
        cftest::run(std::string(std::getenv("MFP_PYTHON3")) +
                    " -c \"import sys; from Cryptodome.Cipher import Blowfish; "
                    "print(Blowfish.new(bytes.fromhex('6f0b93c2d7e415'), Blowfish.MODE_ECB)"
                    ".encrypt(bytes.fromhex('00112233445566778899aabbcc000000')).hex())\"");
    EXPECT_EQ(lstktest::ToHex(sealed) + "\n", oracle);
    // The buffer is filled with 0xEE and is longer than the 13 bytes asked for, so that byte 13
    // still reading 0xEE shows that decoding stops there, although the last cipher block holds
    // three more.
    Bytes back(13, 0xEE);
    back.resize(16, 0xEE);
    Lstk_Decode(kKey.data(), 7, back.data(), sealed.data(), 13);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 13), plain);
    EXPECT_EQ(back[13], 0xEE);
    // A null key or a null output gives 0 instead of a length.
    EXPECT_EQ(Lstk_Encode(nullptr, 7, sealed.data(), plain.data(), 13), 0u);
    EXPECT_EQ(Lstk_Encode(kKey.data(), 7, nullptr, plain.data(), 13), 0u);
}

}  // namespace
