/*
 * Drives the reply mapping with hand-built reply blocks and compares the result codes as plain
 * numbers, so a renumbered constant fails here. The helpers reply and senseReply build the blocks,
 * and kCommand serves as the command that was sent. A recording system log, shared by the tests of
 * this file, takes the error lines, and the log test searches it for what was and was not written.
 */
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVReplyStatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVECBAdderess.h"
#include "platform/syslog/SystemLog.h"

namespace {

// Error lines always reach the system log; record them instead of sending them.
platform::RecordingSystemLog gSystemLog;

// Installs the recording log before the first test and takes it out after the last, so the logger
// is not left pointing at gSystemLog when that object is destroyed at exit. Entries pile up from
// test to test until one calls clear.
class RecordSystemLog : public ::testing::Environment {
public:
    void SetUp() override { platform::setSystemLogForTesting(&gSystemLog); }
    void TearDown() override { platform::setSystemLogForTesting(nullptr); }
};

// Runs during static initialisation, because an environment must be registered before the tests
// start. GoogleTest takes ownership of the object, so it is not deleted here.
const auto* const gRecordSystemLog = ::testing::AddGlobalTestEnvironment(new RecordSystemLog);

// Looks through the entries recorded since the last clear. Clear the log before the call under
// test, or an older line may match.
bool logMentions(const std::string& text) {
    for (const auto& entry : gSystemLog.entries()) {
        if (entry.text.find(text) != std::string::npos) return true;
    }
    return false;
}

using Status = comKorvalenNdLoomfieldScannerMRVReplyStatus;
using Bytes = std::vector<std::uint8_t>;

// Opcode 0x1B with the encryption bit clear, which counts as a plain command and may be dumped to
// the log.
const Bytes kCommand = {0, 0x1B, 0, 0, 0, 0, 0, 0};

// length is what the header announces and bodyBytes is what really follows. Keeping them apart
// lets a test build replies whose body is missing or too short.
Bytes reply(std::uint8_t opStatus, std::uint8_t byte3, std::uint32_t length,
            std::size_t bodyBytes) {
    // Sized once: growing an 8-byte vector draws false array-bounds warnings from g++ 12 -O3.
    Bytes r(8 + bodyBytes, 0);
    r[0] = 1;
    r[1] = 0x1B;
    r[2] = opStatus;
    r[3] = byte3;
    // Shifts by 24, 16, 8 and 0 store the length big-endian: 32 becomes 00 00 00 20.
    for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    return r;
}

// Builds a check condition reply. The sense bytes follow the 8-byte header, so key, code and
// qualifier land at 12, 13 and 14 of the block. length must therefore be at least 7, or the writes
// would go past the end of the vector.
Bytes senseReply(std::uint8_t key, std::uint8_t code, std::uint8_t qualifier,
                 std::uint32_t length = 32) {
    Bytes r = reply(0x02, 0, length, length);
    r[8 + 4] = key;
    r[8 + 5] = code;
    r[8 + 6] = qualifier;
    return r;
}

TEST(ReplyStatus, OperationStatusCodes) {
    // Starts with 1000, SCANNER_INTERNAL_ERROR, for all 256 values, so each status not listed
    // below is checked for the fallback too.
    std::vector<std::int32_t> expected(256, 1000);
    expected[0x00] = 0;
    expected[0x08] = 1005;
    expected[0x09] = 1007;
    expected[0x18] = 1008;
    expected[0x21] = 1009;
    expected[0x22] = 1010;
    expected[0x23] = 1011;
    expected[0x24] = 1012;
    // For example, 0x87 is expected to give 1013 + 6 = 1019.
    for (int s = 0x81; s <= 0x87; ++s) expected[s] = 1013 + (s - 0x81);
    Status status;
    for (int s = 0; s < 256; ++s) {
        if (s == 0x02) continue;  // check condition: sense data, below
        EXPECT_EQ(status.GetResultFromData_withInCommandData(
                      reply(static_cast<std::uint8_t>(s), 0, 0, 0), kCommand),
                  expected[s])
            << "status 0x" << std::hex << s;
    }
}

TEST(ReplyStatus, StatusFieldsStoredFromEveryHeader) {
    Status status;
    // Byte 3 is 0x45: the low four bits give device status 5, and bit 6 gives paper 1.
    EXPECT_EQ(status.GetResultFromData_withInCommandData(reply(0, 0x45, 0, 0), kCommand), 0);
    EXPECT_EQ(status.m_OperationStatusCode(), 0);
    EXPECT_EQ(status.m_DeviceStatusCode(), 5);
    EXPECT_EQ(status.m_Paper(), 1);
    EXPECT_EQ(status.GetResultFromData_withInCommandData(reply(0x08, 0x03, 0, 0), kCommand), 1005);
    EXPECT_EQ(status.m_OperationStatusCode(), 0x08);
    EXPECT_EQ(status.m_DeviceStatusCode(), 3);
    EXPECT_EQ(status.m_Paper(), 0);

    // A reply shorter than a header is an internal error and leaves the fields alone.
    EXPECT_EQ(
        status.GetResultFromData_withInCommandData(Bytes{0, 0x1B, 0, 0x45, 0, 0, 0}, kCommand),
        1000);
    // Still 0x08 from the reply before, although byte 2 of the short one is 0.
    EXPECT_EQ(status.m_OperationStatusCode(), 0x08);
    EXPECT_EQ(status.GetResultFromData_withInCommandData({}, kCommand), 1000);
}

TEST(ReplyStatus, SenseDataCombinations) {
    const struct {
        std::uint8_t key, code, qualifier;
        // Next to the listed pairs stand near misses that differ in one byte and must fall back to
        // the family code: key 1 with code 0x80 gives 1022 to 1024 for qualifiers 0 to 2, but 1020
        // for 3.
        std::int32_t result;
    } cases[] = {
        {0, 0x80, 1, 0},    {1, 0x80, 0, 1022}, {1, 0x80, 1, 1023}, {1, 0x80, 2, 1024},
        {1, 0x80, 3, 1020}, {1, 0x90, 0, 1025}, {1, 0x90, 1, 1020}, {1, 0x04, 0, 1021},
        {1, 0x04, 1, 1020}, {1, 0x00, 0, 1020}, {2, 0x3A, 0, 1027}, {2, 0x53, 0, 1028},
        {2, 0x3A, 1, 1026}, {2, 0x00, 0, 1026}, {3, 0x60, 0, 1030}, {3, 0x62, 0, 1031},
        {3, 0x60, 1, 1029}, {3, 0x00, 0, 1029}, {3, 0x44, 0, 1029}, {4, 0x1A, 0, 1033},
        {4, 0x20, 0, 1034}, {4, 0x24, 0, 1035}, {4, 0x26, 0, 1036}, {4, 0x21, 0, 1032},
        {4, 0x1C, 0, 1032}, {4, 0x1E, 0, 1032}, {4, 0x22, 0, 1032}, {4, 0x24, 1, 1032},
        {5, 0x00, 0, 1038}, {5, 0x00, 1, 1037}, {5, 0x01, 0, 1037}, {6, 0x00, 0, 1040},
        {6, 0x00, 1, 1039}, {6, 0x02, 0, 1039}, {7, 0x00, 0, 1041}, {7, 0x12, 3, 1041},
        {8, 0x00, 0, 1000}, {9, 0x00, 0, 1000}, {0xFF, 0, 0, 1000},
    };
    Status status;
    for (const auto& c : cases) {
        const Bytes r = senseReply(c.key, c.code, c.qualifier);
        EXPECT_EQ(status.GetResultFromData_withInCommandData(r, kCommand), c.result)
            << int(c.key) << "/" << int(c.code) << "/" << int(c.qualifier);
        // Passes the same sense bytes without the header, so both ways in must agree.
        EXPECT_EQ(status.SenseDataToError_withSenseData(0, std::span(r).subspan(8)), c.result);
    }
}

TEST(ReplyStatus, ShortOrMissingSenseData) {
    Status status;
    // The header announces 31 sense bytes: too short. 32 is mapped.
    EXPECT_EQ(status.GetResultFromData_withInCommandData(senseReply(2, 0x3A, 0, 31), kCommand),
              1000);
    EXPECT_EQ(status.GetResultFromData_withInCommandData(senseReply(2, 0x3A, 0, 32), kCommand),
              1027);
    // The header announces more sense bytes than were received.
    Bytes truncated = senseReply(2, 0x3A, 0, 32);
    // Byte 7 is the low byte of the length, so 40 bytes are announced while 32 are present.
    truncated[7] = 40;
    EXPECT_EQ(status.GetResultFromData_withInCommandData(truncated, kCommand), 1000);
    // Cuts the block to 12 sense bytes while 32 are announced. Key, code and qualifier are all
    // still there, yet the reply must be refused.
    truncated.resize(20);
    truncated[7] = 32;
    EXPECT_EQ(status.GetResultFromData_withInCommandData(truncated, kCommand), 1000);
    EXPECT_EQ(status.GetResultFromData_withInCommandData(reply(0x02, 0, 0, 0), kCommand), 1000);
    // The largest possible length would slip through if the check added the header size in 32 bits
    // and wrapped.
    EXPECT_EQ(status.GetResultFromData_withInCommandData(reply(0x02, 0, 0xFFFFFFFF, 32), kCommand),
              1000);

    EXPECT_EQ(status.SenseDataToError_withSenseData(0, {}), 1000);
    // One byte short of the qualifier at index 6. Key 5 with code 0 would otherwise give a
    // data-remains result.
    const Bytes six = {0, 0, 0, 0, 5, 0};
    EXPECT_EQ(status.SenseDataToError_withSenseData(0, six), 1000);
}

TEST(ReplyStatus, NamesForEveryCode) {
    const char* const names[] = {"SCANNER_INTERNAL_ERROR",
                                 "COMMAND_BUSY",
                                 "COMMAND_ABORTED",
                                 "DEVICE_OFFLINE",
                                 "DEVICE_NOT_CONFIGURED",
                                 "DEVICE_BUSY",
                                 "DEVICE_CHECK_CONDITION",
                                 "DEVICE_SCANNING",
                                 "DEVICE_RESERVATION_CONFLICT",
                                 "SCAN_AUTH_ERROR",
                                 "SCAN_SCAN_FUNCTION_DISABLED",
                                 "SCAN_SCAN_PROHIBITED_TIME",
                                 "SCAN_SCAN_IMAGING_ERROR",
                                 "PAB_AUTH_ERROR",
                                 "PAB_FATAL_ERROR",
                                 "PAB_BUSY",
                                 "PAB_ILLEGAL_REQUEST",
                                 "PAB_DATA_CONSISTENCY_ERROR",
                                 "PAB_DATA_CHECKSUM_ERROR",
                                 "PAB_DATA_IN_USE",
                                 "NOT_READY",
                                 "SCANNER_NOT_READY",
                                 "ADF_COVER_OPEN_ERROR",
                                 "ADF_COVER_OPEN_ERROR_JAM",
                                 "ADF_COVER_OPEN_ERROR_CLOSED",
                                 "PLATEN_COVER_OPEN_ERROR",
                                 "MEDIUM_ERROR",
                                 "MEDIA_NOT_PRESENT",
                                 "MEDIA_LOAD_OR_EJECT_FAILED",
                                 "HARDWARE_ERROR",
                                 "LAMP_FAILURE",
                                 "SCAN_HEAD_POSITIONING_ERROR",
                                 "ILLEGAL_REQUEST",
                                 "PARAMETER_LIST_LENGTH_ERROR",
                                 "INVALID_COMMAND_OPERATION_CODE",
                                 "INVALID_FIELD_IN_PARAMETER",
                                 "INVALID_FILED_IN_PARAMETER_LIST",
                                 "DATA_REMAINS",
                                 "IMAGE_DATA_REMAINS",
                                 "CANCELLED",
                                 "SCANNER_JOB_CANCELLED",
                                 "ABORTED_COMMAND",
                                 "RESOURCE_NOT_FOUND",
                                 "OUTPUT_FOLDER_NOTFOUND",
                                 "EXPORT_FILE_ERROR"};
    // The array is in code order from 1000, so its 45 entries cover 1000 to 1044. A new code in
    // that range needs its name at the matching position and a higher bound here.
    for (int i = 0; i < 45; ++i) {
        const char* name = Status::getErrorString(1000 + i);
        ASSERT_NE(name, nullptr) << 1000 + i;
        EXPECT_STREQ(name, names[i]);
    }
    EXPECT_STREQ(Status::getErrorString(0), "NO_ERROR");
    EXPECT_STREQ(Status::getErrorString(1), "COMMAND_PENDING");
    EXPECT_STREQ(Status::getErrorString(-6971), "USB_TIMEOUT_ERROR");
    // Values next to the named ones: 1045 follows the last of the range, and -6970 is one away
    // from USB_TIMEOUT_ERROR.
    for (std::int32_t none : {2, 999, 1045, -1, -6970}) {
        EXPECT_EQ(Status::getErrorString(none), nullptr) << none;
    }
}

TEST(ReplyStatus, ErrorLogNeverDumpsEncryptedCommands) {
    Status status;
    // Earlier tests send the same kCommand with failing replies, so their lines would satisfy the
    // checks below.
    gSystemLog.clear();
    EXPECT_EQ(status.GetResultFromData_withInCommandData(reply(0x84, 0, 0, 0), kCommand), 1016);
    EXPECT_TRUE(logMentions("00 1B 00 00 00 00 00 00"));  // a plain command is dumped
    EXPECT_TRUE(logMentions("ERRCODE: PAB_ILLEGAL_REQUEST"));

    // GetPAB carries the device password: neither the block nor the reply is dumped.
    const auto getPab = comKorvalenNdLoomfieldScannerMRVECBAdderess(_MRVDeviceInfor{})
                            .makeCommand_GetPAB_withParam(3, {1, 0x4242, 1, 0, 0, 1});
    // Must hold before the command is dereferenced, so the test stops here if it could not be
    // built.
    ASSERT_TRUE(getPab.has_value());
    // The plain command above left its dump in the log, which would disturb the check that no dump
    // appears.
    gSystemLog.clear();
    EXPECT_EQ(status.GetResultFromData_withInCommandData(reply(0x81, 0, 0, 0), *getPab), 1013);
    EXPECT_TRUE(logMentions("ERRCODE: PAB_AUTH_ERROR"));
    // The phrase serves as the mark of a hex dump, so it has to be kept in step with the wording
    // the dump uses.
    EXPECT_FALSE(logMentions("data length ="));
}

TEST(ReplyStatus, HeaderOfReply) {
    // Seven bytes are one short of a header.
    EXPECT_FALSE(Status::GetHeaderInformationFromOutputData(Bytes(7, 1)));
    Bytes twenty(20, 0);
    // The bytes run from 1 to 20 without repeats, so a header taken from the wrong offset would
    // not match.
    for (std::size_t i = 0; i < twenty.size(); ++i) twenty[i] = static_cast<std::uint8_t>(i + 1);
    const auto header = Status::GetHeaderInformationFromOutputData(twenty);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(Bytes(header->headerData(), header->headerData() + 8),
              Bytes(twenty.begin(), twenty.begin() + 8));
}

}  // namespace
