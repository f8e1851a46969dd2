// The command set's block headers and checksum and the address-book library's record readers
// are a second implementation of the block: they must read what this codec packs.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseEmail.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseFax.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseServer.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVPABHeader.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "Listernak/DeviceAccess/PABRequest.h"

namespace {

using Header1 = comKorvalenNdLoomfieldScannerMRVPABHeader1;
using Header2 = comKorvalenNdLoomfieldScannerMRVPABHeader2;

// Packs three kinds into one block and follows it by hand: each offset is the previous one plus 6
// bytes of header 2 and the size of the record. A change to a packed size therefore shows up as a
// wrong kind at the next header.
TEST(PABCrossCheck, CommandSetReadsOurHeadersRecordsAndChecksum) {
    // Declared before the request, so the records outlive the plain pointers it holds.
    PAB::Info::list records;
    records.insert(new PAB::FaxNumberInfo(12, "Erin", "+44 20 7946 0000", 1));
    // 65535 is the largest 16-bit number, so a reader that treated members as signed would fail
    // below.
    records.insert(new PAB::FaxGroupInfo(3, "Sales", PAB::IDList{12, 40, 65535}));
    // 97 characters fill LoginName completely, which checks that a text without spare room is
    // neither cut short nor run into the next field.
    records.insert(new PAB::ServerAddressInfo(8, PAB::kServerSMB, "Files", "10.0.0.9", 445,
                                              std::string(97, 'L'), "pw", "/in", "scans"));
    PAB::Request request(PAB::kSecurityAdmin, 321);
    // The three records are of different kinds, so each opens a block of its own and header 1 has
    // to announce 3.
    for (std::size_t i = 0; i < records.size(); ++i) request.insert(records[i]);
    std::vector<std::uint8_t> block(request.GetPackedSize());
    request.Pack(block);
    const std::span<const std::uint8_t> bytes(block);

    const Header1 header1(bytes);
    EXPECT_EQ(header1.getNumberOfHeader2(), 3);
    EXPECT_EQ(header1.getPabVersion(), 1);
    std::uint8_t flag = 0;
    std::uint32_t sum = 0;
    // The sum stored in the block is read back, then compared with both implementations run over
    // the bytes after the 14-byte header 1.
    PAB::GetCheckSum(block.data(), flag, sum);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(comKorvalenNdLoomfieldScannerMRVUtility::checksum2(bytes.subspan(14)), sum);
    EXPECT_EQ(PAB::CalcCheckSum(block.data() + 14, block.size() - 14), sum);

    std::size_t offset = 14;
    const Header2 fax(bytes.subspan(offset));
    EXPECT_EQ(fax.getInfoType(), 1);
    EXPECT_EQ(fax.getInfoID(), PAB::kFaxNumber);
    EXPECT_EQ(fax.getNumberOfRecords(), 1);
    // Skips the 6 bytes of header 2 to reach the record.
    const comKorvalenNdLoomfieldScannerMRVPABParseFax faxEntry(bytes.subspan(offset + 6));
    EXPECT_EQ(faxEntry.getId(), 12);
    EXPECT_EQ(faxEntry.getName(), "Erin");
    EXPECT_EQ(faxEntry.getFax(), "+44 20 7946 0000");
    EXPECT_TRUE(faxEntry.getFlag());

    // Moves from 14 to 110: a header 2 and one fax number of the current 90-byte form.
    offset += 6 + 90;
    EXPECT_EQ(Header2(bytes.subspan(offset)).getInfoID(), PAB::kFaxGroup);
    const comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup group(bytes.subspan(offset + 6));
    EXPECT_EQ(group.getId(), 3);
    EXPECT_EQ(group.getName(), "Sales");
    // ASSERT stops the test here when the count is wrong, as the next line reads the third member.
    ASSERT_EQ(group.getGroupEntry(), 3);
    EXPECT_EQ(group.getMemId(2), 65535);

    // Moves from 110 to 160: header 2, the 38 fixed bytes and three members of 2 bytes each.
    offset += 6 + 38 + 6;
    EXPECT_EQ(Header2(bytes.subspan(offset)).getInfoID(), PAB::kServerAddress);
    const comKorvalenNdLoomfieldScannerMRVPABParseServer server(bytes.subspan(offset + 6));
    EXPECT_EQ(server.getType(), PAB::kServerSMB);
    EXPECT_EQ(server.getPort(), 445);
    EXPECT_EQ(server.getLoginName(), std::string(97, 'L'));
    EXPECT_EQ(server.getPassword(), "pw");
    EXPECT_EQ(server.getShare(), "scans");
    // 160 + 6 + 370 = 536 has to be the whole block, so nothing is left over after the last
    // record.
    EXPECT_EQ(offset + 6 + 370, block.size());
}

// Covers the two e-mail kinds, whose readers are separate classes, in a request with no security
// check.
TEST(PABCrossCheck, AddressBookLibraryReadsOurEMailEntries) {
    PAB::Info::list records;
    // 32 characters fill Name completely, the same full-length case as LoginName above.
    records.insert(new PAB::EMailInfo(21, std::string(32, 'N'), "frank@example.org"));
    records.insert(new PAB::EMailGroupInfo(2, "Friends", PAB::IDList{21, 22}));
    PAB::Request request(PAB::kSecurityNone, 0);
    request.insert(records[0]);
    request.insert(records[1]);
    std::vector<std::uint8_t> block(request.GetPackedSize());
    request.Pack(block);
    const std::span<const std::uint8_t> bytes(block);

    // The first record starts at 14 + 6 = 20, after header 1 and its header 2.
    const comKorvalenNdLoomfieldScannerMRVPABParseEmail email(bytes.subspan(14 + 6));
    EXPECT_EQ(email.getId(), 21);
    EXPECT_EQ(email.getName(), std::string(32, 'N'));
    EXPECT_EQ(email.getEmail(), "frank@example.org");
    // The group starts at 128: 20, plus the 102 bytes of the e-mail entry, plus 6 for the second
    // header 2. Its count comes before its name, so this also tells the layout apart from that of
    // a fax group.
    const comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup group(bytes.subspan(14 + 6 + 102 + 6));
    EXPECT_EQ(group.getId(), 2);
    EXPECT_EQ(group.getName(), "Friends");
    ASSERT_EQ(group.getGroupEntry(), 2);
    EXPECT_EQ(group.getMemId(1), 22);
    // Compares the two checksum implementations directly on this body, without reading the sum
    // stored in header 1.
    EXPECT_EQ(comKorvalenNdLoomfieldScannerMRVUtility::checksum2(bytes.subspan(14)),
              PAB::CalcCheckSum(block.data() + 14, block.size() - 14));
}

}  // namespace
