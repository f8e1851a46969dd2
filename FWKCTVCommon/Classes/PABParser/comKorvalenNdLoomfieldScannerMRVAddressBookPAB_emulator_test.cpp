// The address-book client against the device emulator, over loopback HTTP and the USB double.
#include <gtest/gtest.h>

#include <cstdio>

#include "FWKCTVCommon/Classes/PABParser/MRVPABPackEntries.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCTVCommon/Classes/PABParser/testing/MRVPABFixtures.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/FaultRules.h"
#include "tools/device-emulator/HttpFrontEnd.h"
#include "tools/device-emulator/UsbFrontEnd.h"

namespace {

using namespace mrv_pab_testing;
using device_emulator::DeviceEmulator;
using device_emulator::EmulatorConfig;
using device_emulator::Transport;
using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;
using Bytes = std::vector<std::uint8_t>;

// Runs the address-book client against an emulated device, so commands, replies and error statuses
// are checked end to end. EmulatedBook puts a device behind an HTTP or USB front end and builds a
// client on it; the device logs the commands it receives, and tests compare that log as text. All
// but the contention case run once per transport, with passwords, locks, capacities or faults set
// in the emulator's configuration beforehand. Each book has its own device, so nothing stored
// carries over between tests. The USB location below must be the same in attach and in the device
// record.
constexpr std::uint32_t kLocation = 0x14500000;

// One emulated device behind one transport and a client on it.
class EmulatedBook {
public:
    // The front end has to be up before the client is built, because the record handed to the
    // client names its port or USB location.
    EmulatedBook(Transport transport, EmulatorConfig config) : device_(std::move(config)) {
        _MRVDeviceInfor record{};
        if (transport == Transport::Network) {
            http_ = std::make_unique<device_emulator::HttpFrontEnd>(device_);
            std::string error;
            const auto port = http_->start(0, false, &error);
            EXPECT_TRUE(port) << error;
            record.type = kMRVDeviceTypeNetwork;
            // If the server did not start there is no port; the address then gets port 1, so
            // construction still finishes and the failed expectation above reports the error.
            std::snprintf(record.ip, sizeof record.ip, "127.0.0.1:%u", port.value_or(1));
        } else {
            host_ = std::make_shared<platform::usb::testing::FakeHost>();
            // The fake host stays installed until the destructor sets null, so two USB books must
            // not be alive together.
            platform::usb::setHostForTesting(host_);
            usb_ = std::make_unique<device_emulator::UsbFrontEnd>(device_);
            usb_->attach(*host_, kLocation);
            record.type = kMRVDeviceTypeUSB;
            record.usbLocationID = kLocation;
        }
        client_ = std::make_unique<PAB>(record);
        record_ = record;
    }
    // The client goes first, while its transport is still there; the server then stops and the
    // fake host is withdrawn.
    ~EmulatedBook() {
        client_.reset();
        if (http_) http_->stop();
        if (host_) platform::usb::setHostForTesting(nullptr);
    }

    PAB& client() { return *client_; }
    const _MRVDeviceInfor& record() const { return record_; }
    DeviceEmulator& device() { return device_; }
    std::string lastCommand() const {
        const auto commands = device_.commands();
        return commands.empty() ? std::string()
                                : commands.back().name + " " + commands.back().fields;
    }

private:
    // Declared first and so destroyed last: both front ends are built on this device.
    DeviceEmulator device_;
    std::unique_ptr<device_emulator::HttpFrontEnd> http_;
    std::shared_ptr<platform::usb::testing::FakeHost> host_;
    std::unique_ptr<device_emulator::UsbFrontEnd> usb_;
    std::unique_ptr<PAB> client_;
    _MRVDeviceInfor record_{};
};

// A rule that does not parse fails the running test and leaves the configuration without faults.
EmulatorConfig withFault(const std::string& rule) {
    EmulatorConfig config;
    std::string error;
    auto parsed = device_emulator::parseFaultRule(rule, &error);
    EXPECT_TRUE(parsed) << error;
    if (parsed) config.faults.push_back(*parsed);
    return config;
}

// The parameter is the transport, so each TEST_P of this fixture runs over HTTP and over USB.
class EmulatedClient : public testing::TestWithParam<Transport> {};

// Gives records 1 to 5, named fax1 to fax5 with numbers 101 to 105; the two other parts of each
// entry stay unset.
PAB::Entries fiveFaxes() {
    PAB::Entries entries;
    for (int i = 1; i <= 5; ++i)
        entries.push_back({faxRecord(i, "fax" + std::to_string(i), std::to_string(100 + i)),
                           std::nullopt, std::nullopt});
    return entries;
}

// Follows one device through writes, deletes, counts and reads; the later fax checks depend on
// what the earlier steps stored.
TEST_P(EmulatedClient, EntryCommandsWriteReadAndCount) {
    EmulatedBook book(GetParam(), EmulatorConfig{});
    PAB& client = book.client();
    const PAB::Records none;
    const PAB::Entries faxes = fiveFaxes();
    std::uint32_t done = 0;
    // The leading arguments are the security check, the password and the info id; id 3 holds the
    // fax records.
    ASSERT_EQ(
        client.pab_DeleteAndSetPABDataEntry_inPassw_inInfoID_delRecords_setRecords_outDoneEntries(
            0, 0, 3, &none, &faxes, &done),
        0u);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(book.lastCommand(), "DelAndSetPAB check=0 delete=0 type=1 id=3 start=0 count=5");

    // Two deleted and three written.
    const PAB::Records deleted{faxRecord(4, "x", "1"), faxRecord(5, "x", "1")};
    const PAB::Entries written(faxes.begin(), faxes.begin() + 3);
    ASSERT_EQ(
        client.pab_DeleteAndSetPABDataEntry_inPassw_inInfoID_delRecords_setRecords_outDoneEntries(
            0, 0, 3, &deleted, &written, &done),
        0u);
    // done adds deletions and writes, 2 + 3 here, while the command text lists them apart as
    // delete=2 and count=3.
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(book.lastCommand(), "DelAndSetPAB check=0 delete=2 type=1 id=3 start=0 count=3");

    std::uint32_t maximum = 0, current = 0;
    ASSERT_EQ(client.getPABSpecInfo_inPass_infoID_outMaxEntry_outCurrentEntry(0, 0, 3, &maximum,
                                                                              &current),
              0u);
    EXPECT_EQ(maximum, 200u);
    // Five were stored, 4 and 5 were deleted, and 1 to 3 were written again under their own
    // numbers, which leaves three.
    EXPECT_EQ(current, 3u);

    // Starts at a wrong value so that a count the call failed to set would show.
    std::uint32_t count = 99;
    PAB::Entries read;
    ASSERT_EQ(client.pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                  0, 0, 3, 200, &count, &read),
              0u);
    ASSERT_EQ(count, 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(read[i].record->isEqualToRecord(faxes[i].record.get())) << i;
    }

    const PAB::Entries empty;
    // An empty list is no error: the command still goes out, with count=0, and reports no entries
    // set.
    ASSERT_EQ(client.pab_SetPABDataEntry_inPassw_inInfoID_inRecords_outSetEntries(0, 0, 4, &empty,
                                                                                  &count),
              0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(book.lastCommand(), "SetPAB check=0 type=1 id=4 start=0 count=0");

    const PAB::Entries subject = mrv_pab::textEntry("Hello");
    ASSERT_EQ(client.pab_SetPABDataEntry_inPassw_inInfoID_inRecords_outSetEntries(0, 0, 5, &subject,
                                                                                  &count),
              0u);
    EXPECT_EQ(count, 1u);
    // The list still holds the three faxes, which could upset the size check below.
    read.clear();
    ASSERT_EQ(client.pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                  0, 0, 5, 1, &count, &read),
              0u);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].text, "Hello");
}

// Info ids 0, 1 and 2 take e-mail addresses, e-mail groups and servers. The e-mails are written
// first, so the group's members exist on the device when the group arrives.
TEST_P(EmulatedClient, GroupsAndServersRoundTripThroughEntries) {
    EmulatedBook book(GetParam(), EmulatorConfig{});
    PAB& client = book.client();
    const PAB::Records none;
    auto a = emailRecord(1, "a", "a@x"), b = emailRecord(2, "b", "b@x"),
         c = emailRecord(3, "c", "c@x");
    const PAB::Entries emails = mrv_pab::entriesOf(std::vector{a, b, c});
    const PAB::Entries groups =
        mrv_pab::entriesOf(std::vector{groupOf<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(
            1, "team", std::vector{a, b, c})});
    auto server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create();
    server->setNumber(2);
    server->setName("srv");
    server->setServer("host");
    server->setServerPort(21);
    server->setUser("me");
    // The record holds the password in encrypted form; the last check of this test compares the
    // plain text of what was read back.
    server->setPassword(
        comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine::encryptedData(std::string("abc")));
    const PAB::Entries servers = mrv_pab::entriesOf(std::vector{server});
    std::uint32_t done = 0;
    ASSERT_EQ(
        client.pab_DeleteAndSetPABDataEntry_inPassw_inInfoID_delRecords_setRecords_outDoneEntries(
            0, 0, 0, &none, &emails, &done),
        0u);
    ASSERT_EQ(
        client.pab_DeleteAndSetPABDataEntry_inPassw_inInfoID_delRecords_setRecords_outDoneEntries(
            0, 0, 1, &none, &groups, &done),
        0u);
    ASSERT_EQ(
        client.pab_DeleteAndSetPABDataEntry_inPassw_inInfoID_delRecords_setRecords_outDoneEntries(
            0, 0, 2, &none, &servers, &done),
        0u);

    std::uint32_t count = 0;
    PAB::Entries read;
    ASSERT_EQ(client.pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                  0, 0, 1, 10, &count, &read),
              0u);
    ASSERT_EQ(count, 1u);
    // Entries hold the common record type, so the cast is needed to reach the group's member
    // numbers.
    auto group =
        std::dynamic_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(read[0].record);
    ASSERT_TRUE(group);
    auto numbers = group->memIDList();
    // Sorting makes the comparison independent of the order in which the members come back.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3}));
    read.clear();
    ASSERT_EQ(client.pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                  0, 0, 2, 32, &count, &read),
              0u);
    ASSERT_EQ(count, 1u);
    EXPECT_TRUE(read[0].record->isEqualToRecord(server.get()));
    EXPECT_EQ(mrv_pab::plainServerPassword(read[0].record->password()), "abc");
}

TEST_P(EmulatedClient, LockInformationGivesThreeNumbers) {
    EmulatorConfig config;
    // Four values are configured and the client hands out the first three, each as the number of
    // an entry.
    config.lockInfo = {1, 0, 2, 0};
    EmulatedBook book(GetParam(), config);
    std::uint32_t count = 0;
    PAB::Entries read;
    ASSERT_EQ(book.client().pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                  0, 0, 7, 1, &count, &read),
              0u);
    // The maximum passed was 1, yet three entries come back: for this info id it does not limit
    // the length of the list.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(read[0].number, 1);
    EXPECT_EQ(read[1].number, 0);
    EXPECT_EQ(read[2].number, 2);
}

TEST_P(EmulatedClient, BulkUploadThenDownloadGivesTheDataSetBack) {
    EmulatedBook book(GetParam(), EmulatorConfig{});
    PAB::Datas datas;
    auto f1 = faxRecord(1, "one", "111"), f2 = faxRecord(2, "two", "222");
    datas.setDeviceFaxAddrs({f1, f2});
    datas.setDeviceFaxGroups(
        {groupOf<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(1, "both", std::vector{f1, f2})});
    datas.setDeviceEmailAddrs({emailRecord(3, "m", "m@x")});
    datas.setEmailSubject("subject");
    ASSERT_EQ(book.client().pab_PabUpload_securityCheck_inPassw(&datas, 0, 0), 0u);
    // Seven sections go out although only four kinds of data were set.
    EXPECT_EQ(book.lastCommand(), "PabUpload check=0 sections=7");

    PAB::Datas read;
    ASSERT_EQ(book.client().pab_PabDownload_inPassw_outRecordDatas(0, 0, &read), 0u);
    ASSERT_EQ(read.deviceFaxAddrs().size(), 2u);
    EXPECT_TRUE(read.deviceFaxAddrs()[1]->isEqualToRecord(f2.get()));
    ASSERT_EQ(read.deviceFaxGroups().size(), 1u);
    // The downloaded group must have both of its members attached again.
    EXPECT_EQ(read.deviceFaxGroups()[0]->members().size(), 2u);
    ASSERT_EQ(read.deviceEmailAddrs().size(), 1u);
    EXPECT_EQ(read.deviceEmailAddrs()[0]->mailAddress(), "m@x");
    EXPECT_EQ(read.emailSubject(), "subject");
    EXPECT_EQ(read.emailBody(), "");
}

// The emulator pads its product name with zero bytes: they are no part of the name.
TEST_P(EmulatedClient, ProductNameEndsAtTheZeroPadding) {
    EmulatorConfig config;
    config.productName = "MFP 730";
    EmulatedBook book(GetParam(), config);
    EXPECT_EQ(book.client().getProductNameByIquiry(), "MFP 730");
    // From here on the same client must answer as disconnected: no name, status 0x20000006 on a
    // read, and not online.
    book.client().closeConnection();
    EXPECT_EQ(book.client().getProductNameByIquiry(), std::nullopt);
    std::uint32_t count = 0;
    PAB::Entries read;
    EXPECT_EQ(book.client().pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                  0, 0, 3, 1, &count, &read),
              0x20000006u);
    EXPECT_FALSE(book.client().isDeviceOnLine());
}

// Spaces are part of the field; an Inquiry body too short for the name field gives none.
TEST_P(EmulatedClient, ProductNameFieldPaddingAndLength) {
    EmulatorConfig spaces;
    spaces.productName = "MFP 730";
    spaces.productPadding = ' ';
    // The field is 32 characters wide, 7 of name and 25 of padding, and the spaces are kept. The
    // temporary book ends with its statement, so the books in this test never overlap.
    EXPECT_EQ(EmulatedBook(GetParam(), spaces).client().getProductNameByIquiry(),
              "MFP 730" + std::string(25, ' '));
    EmulatorConfig zeros;
    zeros.productName = "";
    EXPECT_EQ(EmulatedBook(GetParam(), zeros).client().getProductNameByIquiry(), "");
    EmulatorConfig shortReply;
    shortReply.inquiryLength = 71;  // a 79-byte reply
    EXPECT_EQ(EmulatedBook(GetParam(), shortReply).client().getProductNameByIquiry(), std::nullopt);
    // One byte more is enough: 71 gives no name and 72 gives one, so the limit is tested from both
    // sides.
    shortReply.inquiryLength = 72;
    EXPECT_TRUE(EmulatedBook(GetParam(), shortReply).client().getProductNameByIquiry().has_value());
}

// The lock record is read with security check 0; then the administrator password counts.
TEST_P(EmulatedClient, LockedDeviceChecksTheAdministratorPassword) {
    EmulatorConfig config;
    config.lockInfo = {1, 0, 0, 0};
    // Two different passwords show which one the device compares: under security check 1 the read
    // passes with 4321 and fails with 1111.
    config.adminPassword = 4321;
    config.faxPassword = 1111;
    EmulatedBook book(GetParam(), config);
    std::uint32_t count = 0;
    PAB::Entries lock;
    ASSERT_EQ(book.client().pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                  0, 0, 7, 1, &count, &lock),
              0u);
    EXPECT_EQ(lock.at(0).number, 1);
    PAB::Entries read;
    EXPECT_EQ(book.client().pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                  1, 4321, 3, 200, &count, &read),
              0u);
    // The fax password does not open security check 1, and the refusal has the status that a wrong
    // address-book password gives.
    EXPECT_EQ(book.client().pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                  1, 1111, 3, 200, &count, &read),
              0x20000003u);
    // The fax lock is open: security check 2 needs no password.
    EXPECT_EQ(book.client().pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                  2, 0, 3, 200, &count, &read),
              0u);
    EXPECT_EQ(book.lastCommand().find("4321"), std::string::npos);
}

// The client's session posts to the address-book service; a reserved fax job refuses writes.
TEST_P(EmulatedClient, StrictPathAndReservedFaxJob) {
    EmulatorConfig config;
    config.strictAbookPath = true;
    config.pabContention = true;
    config.faxJobReserved = true;
    EmulatedBook book(GetParam(), config);
    std::uint32_t current = 0, count = 0;
    // Reading the count goes through; only the write below meets the reserved fax job.
    EXPECT_EQ(book.client().pab_GetPABSpecInfo_inPassw_inInfoID_outCurrEntries(0, 0, 3, &current),
              0u);
    // The request path is checked for HTTP alone, since it belongs to that transport.
    if (GetParam() == Transport::Network) {
        EXPECT_EQ(book.device().commands().back().path, "aio-svc/abook");
    }
    const PAB::Entries faxes = fiveFaxes();
    EXPECT_EQ(book.client().pab_SetPABDataEntry_inPassw_inInfoID_inRecords_outSetEntries(
                  0, 0, 3, &faxes, &count),
              0x20000012u);
}

// A model with another fax limit: the capacity reply and the writes follow it.
TEST_P(EmulatedClient, CapacityPerInfoId) {
    EmulatorConfig config;
    config.abookCapacities = {{3, 500}};
    EmulatedBook book(GetParam(), config);
    // Number 450 lies above the 200 that the default configuration reports and below the 500 set
    // here, so a fixed limit of 200 would get in the way of this write.
    const PAB::Entries far{{faxRecord(450, "far", "450"), std::nullopt, std::nullopt}};
    const PAB::Records none;
    std::uint32_t done = 0, maximum = 0, current = 0;
    ASSERT_EQ(
        book.client()
            .pab_DeleteAndSetPABDataEntry_inPassw_inInfoID_delRecords_setRecords_outDoneEntries(
                0, 0, 3, &none, &far, &done),
        0u);
    ASSERT_EQ(book.client().getPABSpecInfo_inPass_infoID_outMaxEntry_outCurrentEntry(
                  0, 0, 3, &maximum, &current),
              0u);
    EXPECT_EQ(maximum, 500u);
    EXPECT_EQ(current, 1u);
}

// A scan client's reservation holds the address book.
TEST(EmulatedContention, ReservationMakesTheAddressBookBusy) {
    EmulatorConfig config;
    config.pabContention = true;
    EmulatedBook book(Transport::Network, config);
    // This second client uses the same device record, so both talk to one emulated device.
    comKorvalenNdLoomfieldScannerMRVScanExecute scanner(book.record());
    _MRVCommandReserveParam reserve{};
    comKorvalenNdLoomfieldScannerMRVScanExecute::Reply reply;
    ASSERT_EQ(scanner.RunCommand_ReserveUnit_withParam_outData(0, reserve, &reply), 0);
    std::uint32_t current = 0;
    // The reservation gives 0x2000000f, apart from the 0x2000000e of a busy reply. Releasing the
    // unit ends it, and the same address-book client then succeeds without being rebuilt.
    EXPECT_EQ(book.client().pab_GetPABSpecInfo_inPassw_inInfoID_outCurrEntries(0, 0, 3, &current),
              0x2000000fu);
    ASSERT_EQ(scanner.RunCommand_ReleaseUnit(&reply), 0);
    EXPECT_EQ(book.client().pab_GetPABSpecInfo_inPassw_inInfoID_outCurrEntries(0, 0, 3, &current),
              0u);
}

TEST_P(EmulatedClient, WrongPasswordIsRefused) {
    EmulatorConfig config;
    config.abookPassword = 1234;
    EmulatedBook book(GetParam(), config);
    PAB::Datas read;
    // Both downloads use security check 1 on one client, so the second also shows that a refusal
    // does not spoil later calls.
    EXPECT_EQ(book.client().pab_PabDownload_inPassw_outRecordDatas(1, 1111, &read), 0x20000003u);
    EXPECT_EQ(book.client().pab_PabDownload_inPassw_outRecordDatas(1, 1234, &read), 0u);
}

// Pairs a fault rule for the emulator with the status the client must return under it.
struct DeviceResult {
    const char* rule;
    std::uint32_t status;
};

class EmulatedResult : public testing::TestWithParam<std::tuple<Transport, DeviceResult>> {};

TEST_P(EmulatedResult, DeviceResultsMapToStatuses) {
    const auto& [transport, result] = GetParam();
    EmulatedBook book(transport, withFault(result.rule));
    std::uint32_t current = 0;
    // Asking for the current count of info id 3 is the probe for each rule, so only rules that
    // touch this read can change the status.
    EXPECT_EQ(book.client().pab_GetPABSpecInfo_inPassw_inInfoID_outCurrEntries(0, 0, 3, &current),
              result.status)
        << result.rule;
}

// Two transports times twelve rules make 24 cases. The read uses info id 3, so a rule for id 3
// acts like one without an id, while the rule for id 4 must leave status 0.
INSTANTIATE_TEST_SUITE_P(
    BothTransports, EmulatedResult,
    testing::Combine(testing::Values(Transport::Network, Transport::Usb),
                     testing::Values(DeviceResult{"GetPAB busy times=0", 0x2000000e},
                                     DeviceResult{"GetPAB status=0x81", 0x20000003},
                                     DeviceResult{"GetPAB status=0x82", 0x20000001},
                                     DeviceResult{"GetPAB status=0x83", 0x2000000f},
                                     DeviceResult{"GetPAB status=0x86", 0x20000011},
                                     DeviceResult{"GetPAB status=0x87", 0x20000012},
                                     // Rules of another info id leave the read alone.
                                     DeviceResult{"GetPAB status=0x83 infoid=3", 0x2000000f},
                                     DeviceResult{"GetPAB status=0x83 infoid=4", 0},
                                     DeviceResult{"GetPAB busy infoid=3 times=0", 0x2000000e},
                                     DeviceResult{"GetPAB status=0x86 infoid=3", 0x20000011},
                                     DeviceResult{"GetPAB status=0x87 infoid=3", 0x20000012},
                                     // A reply shorter than its headers.
                                     DeviceResult{"GetPAB no-body", 0x20000001})));

// The last argument names each case by its transport, so reports say Network or Usb and not a bare
// index.
INSTANTIATE_TEST_SUITE_P(BothTransports, EmulatedClient,
                         testing::Values(Transport::Network, Transport::Usb), [](const auto& info) {
                             return info.param == Transport::Network ? "Network" : "Usb";
                         });

}  // namespace
