// Reply lengths the emulator does not produce, through a session on the scripted scanner.
#include <gtest/gtest.h>

#include <algorithm>

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVECBAdderess.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKCommunication/ScanExecute/testing/MRVFakeScanner.h"

namespace {

using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;
using Bytes = std::vector<std::uint8_t>;

// A client whose every address-book reply is the plain body given (encrypted on the way).
std::unique_ptr<PAB> clientReplying(const Bytes& plain) {
    _MRVDeviceInfor record{};
    record.type = kMRVDeviceTypeNetwork;
    mrv_fake::FakeScannerScript script;
    script.addressBookBody =
        comKorvalenNdLoomfieldScannerMRVECBAdderess(record)
            .arrayEcbEncrypt_withLen(plain.data(), static_cast<int>(plain.size()))
            .value_or(Bytes());
    auto scanner = std::make_shared<mrv_fake::FakeScanner>(script);
    return std::make_unique<PAB>(record, [scanner](const _MRVDeviceInfor& info) {
        return std::make_unique<comKorvalenNdLoomfieldScannerMRVScanExecute>(
            info, [scanner](const _MRVDeviceInfor&) {
                return std::make_unique<mrv_fake::FakeConnection>(scanner);
            });
    });
}

// 4 length bytes, header 1, header 2 and the content.
Bytes specReply(const Bytes& content) {
    Bytes body(24 + content.size(), 0);
    const std::size_t length = 20 + content.size();
    body[3] = static_cast<std::uint8_t>(length);
    std::copy(content.begin(), content.end(), body.begin() + 24);
    return body;
}

TEST(PABSession, SpecInfoReplyLengths) {
    struct Case {
        Bytes content;
        std::uint32_t maximum, current;
    };
    const Case cases[] = {{{}, 7, 7}, {{0x00, 0xC8}, 7, 7}, {{0x00, 0xC8, 0x00, 0x05}, 200, 5}};
    for (const auto& c : cases) {
        auto client = clientReplying(specReply(c.content));
        std::uint32_t maximum = 7, current = 7;
        EXPECT_EQ(client->getPABSpecInfo_inPass_infoID_outMaxEntry_outCurrentEntry(
                      0, 0, 3, &maximum, &current),
                  0u);
        EXPECT_EQ(maximum, c.maximum) << c.content.size();
        EXPECT_EQ(current, c.current) << c.content.size();
    }
    std::uint32_t current = 0;
    EXPECT_EQ(clientReplying(Bytes(16, 0))
                  ->pab_GetPABSpecInfo_inPassw_inInfoID_outCurrEntries(0, 0, 3, &current),
              0x20000001u);
}

// The command goes out; the unknown info id is found only when the reply is unpacked.
TEST(PABSession, UnknownInfoIdAfterTheCommand) {
    auto client = clientReplying(specReply({1, 2, 3, 4}));
    std::uint32_t count = 9;
    PAB::Entries out;
    EXPECT_EQ(client->pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                  0, 0, 8, 1, &count, &out),
              0x20000006u);
    EXPECT_EQ(count, 0u);
}

TEST(PABSession, DownloadBodiesOfFourAndFiveBytes) {
    PAB::Datas datas;
    EXPECT_EQ(clientReplying({0, 0, 0, 0})->pab_PabDownload_inPassw_outRecordDatas(0, 0, &datas),
              0x2000000cu);
    // Five bytes reach the parser, which finds no header 1.
    EXPECT_EQ(clientReplying({0, 0, 0, 1, 3})->pab_PabDownload_inPassw_outRecordDatas(0, 0, &datas),
              0x20000006u);
}

}  // namespace
