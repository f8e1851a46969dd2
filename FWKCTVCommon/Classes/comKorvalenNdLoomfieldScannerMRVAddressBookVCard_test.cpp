// vCard import of one card: the card reader's statuses and the record step's, by table.
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookVCard.h"

#include <gtest/gtest.h>

#include "Common/testing/TestPaths.h"
#include "FWKCTVCommon/Classes/testing/MRVFileTestSupport.h"
#include "platform/bundle/Bundle.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

using namespace mrv_files_test;
using VCard = comKorvalenNdLoomfieldScannerMRVAddressBookVCard;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

// Each line passed in must end in "\r\n", or END:VCARD would become part of its value. Rows about
// another version or an absent BEGIN or END spell out their file instead.
std::string card(const std::string& lines) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + lines + "END:VCARD\r\n";
}

// Each row runs a whole import with its own folder, data set and importer, so no row can affect
// another.
TEST(VCardImportTest, Table) {
    // 40 ASCII letters are 40 bytes, so the name limit leaves the first 32.
    const std::string fn40(40, 'n');
    const struct {
        const char* what;
        std::string file;
        std::uint32_t target;
        // Written as a number and not as the header's constant, so a change of a constant's value
        // fails here.
        std::uint32_t status;
        std::vector<std::string> values;  // fax numbers or addresses added
        std::string name;
    } cases[] = {
        {"two cards: the first only",
         card("FN:One\r\nTEL;FAX:111\r\n") + card("FN:Two\r\nTEL;FAX:222\r\n"),
         0,
         0x20000000,
         {"111"},
         "One"},
        {"version 3.0",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nTEL;FAX:1\r\nEND:VCARD\r\n",
         0,
         0x10000008,
         {},
         ""},
        {"no END", "BEGIN:VCARD\r\nFN:A\r\nTEL;FAX:1\r\n", 0, 0x10000001, {}, ""},
        {"no BEGIN", "FN:A\r\nTEL;FAX:1\r\nEND:VCARD\r\n", 0, 0x10000006, {}, ""},
        {"not UTF-8", card("FN:\xE9t\xE9\r\nTEL;FAX:1\r\n"), 0, 0x10000005, {}, ""},
        {"fax number cleaned", card("FN:A\r\nTEL;FAX:(12) 3-4\r\n"), 0, 0x20000002, {"123-4"}, "A"},
        {"TEL;WORK;VOICE is no fax", card("FN:A\r\nTEL;WORK;VOICE:123\r\n"), 0, 0x20000008, {}, ""},
        {"TEL;TYPE=FAX is no fax", card("FN:A\r\nTEL;TYPE=FAX:123\r\n"), 0, 0x20000008, {}, ""},
        {"SHIFT_JIS skipped, INTERNET taken",
         card("FN:A\r\nEMAIL;CHARSET=SHIFT_JIS:x@example.com\r\nEMAIL;INTERNET:a@example.com\r\n"),
         1,
         0x20000000,
         {"a@example.com"},
         "A"},
        {"FN before N",
         card("N:Doe;Jane;;;\r\nFN:Jane Doe\r\nTEL;WORK;FAX:5\r\n"),
         0,
         0x20000000,
         {"5"},
         "Jane Doe"},
        {"N only, semicolons kept",
         card("N:Doe;Jane;;;\r\nTEL;FAX:5\r\n"),
         0,
         0x20000000,
         {"5"},
         "Doe;Jane;;;"},
        {"FN and EMAIL to fax", card("FN:A\r\nEMAIL:a@example.com\r\n"), 0, 0x20000008, {}, ""},
        {"no name", card("TEL;FAX:5\r\n"), 0, 0x20000007, {}, ""},
        {"name cut to 32 bytes",
         card("FN:" + fn40 + "\r\nTEL;FAX:5\r\n"),
         2,
         0x20000000,
         {"5"},
         std::string(32, 'n')},
        {"51 digits make no record",
         card("FN:A\r\nTEL;FAX:" + std::string(51, '1') + "\r\n"),
         0,
         0x20000010,
         {},
         ""},
        {"empty value ignored",
         card("FN:A\r\nTEL;FAX:\r\nTEL;FAX:9\r\n"),
         0,
         0x20000000,
         {"9"},
         "A"},
        {"unknown target", card("FN:A\r\nTEL;FAX:9\r\n"), 7, 0x20000006, {}, ""},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const std::string path = folder.file("card.vcf");
        writeBytes(path, c.file);
        Datas data;
        // No row expects 77, so a count that was never written cannot pass for a right one.
        std::uint32_t count = 77;
        VCard importer;
        EXPECT_EQ(
            importer.import_inImportTo_outRecordData_outImportedNumb(path, c.target, &data, &count),
            c.status)
            << c.what;
        std::vector<std::string> values;
        std::string name;
        // The three lists are gathered into one, so a surplus record in any of them breaks the
        // comparison. The comma makes both assignments one loop statement, and name ends as that
        // of the last record.
        for (const auto& r : data.deviceFaxAddrs())
            values.push_back(*r->faxNumber()), name = *r->name();
        for (const auto& r : data.deviceEmailAddrs())
            values.push_back(*r->mailAddress()), name = *r->name();
        for (const auto& r : data.myFaxAddrs())
            values.push_back(*r->faxNumber()), name = *r->name();
        EXPECT_EQ(values, c.values) << c.what;
        EXPECT_EQ(name, c.name) << c.what;
        // Rows without records differ in their count: a failed card read leaves 77, while a failed
        // record step has set 0.
        if (!c.values.empty()) {
            EXPECT_EQ(count, c.values.size()) << c.what;
        }
    }
}

// The limit of 2 meets three addresses, then exactly two. Only the surplus address brings the
// alert and the lesser status; reaching the limit does not.
TEST(VCardImportTest, LimitOfTheRecordsThisCallAdds) {
    const std::string file =
        card("FN:A\r\nEMAIL:a@example.com\r\nEMAIL:b@example.com\r\nEMAIL:c@example.com\r\n");
    for (const bool three : {true, false}) {
        ScratchFolder folder;
        const std::string path = folder.file("card.vcf");
        writeBytes(path,
                   three ? file : card("FN:A\r\nEMAIL:a@example.com\r\nEMAIL:b@example.com\r\n"));
        // Clearing first keeps the registration of the previous pass from carrying over.
        platform::resetBundlesForTesting();
        platform::registerLoadedFramework({"com.korvalen.nd.loomfield.framework.QUANDRELZU",
                                           mfp::testing::SourcePath(MFP_QUANDREL_BUNDLE)});
        platform::ui::testing::ScriptedUser user;
        // An answer is queued only in the pass that is expected to show an alert.
        if (three) user.answerNextAlertWithCode(platform::ui::ModalResponseAbort);
        Datas data;
        data.setEmailLimit(2);
        std::uint32_t count = 0;
        VCard importer;
        // Two of three added gives kMRVVCardSomeTaken, two of two kMRVVCardAllTaken.
        EXPECT_EQ(importer.import_inImportTo_outRecordData_outImportedNumb(path, 1, &data, &count),
                  three ? 0x20000001u : 0x20000000u);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(data.deviceEmailAddrs().size(), 2u);
        // An ASSERT, because the block below indexes the first alert and needs it to exist.
        ASSERT_EQ(user.shownAlerts().size(), three ? 1u : 0u);
        if (three) {
            // The string's key must not appear in the message, which has to be the text behind it
            // and to contain the limit, 2.
            EXPECT_EQ(user.shownAlerts()[0].message.find("IDS_IMPFILE_WRN_LIMITOVERCUT"),
                      std::string::npos);
            EXPECT_NE(user.shownAlerts()[0].message.find('2'), std::string::npos);
        }
    }
}

TEST(VCardImportTest, CharsetAndFaxParameters) {
    EXPECT_EQ(VCard::checkCharset_isEncoding("EMAIL;CHARSET=UTF-8", "utf-8"), 1);
    // Only the hyphen differs, yet that makes it another encoding, as the expected name has to be
    // contained as written apart from case.
    EXPECT_EQ(VCard::checkCharset_isEncoding("EMAIL;CHARSET=UTF8", "utf-8"), -1);
    EXPECT_EQ(VCard::checkCharset_isEncoding("EMAIL;charset=shift_jis", "utf-8"), -1);
    // Without '=' the piece does not split in two, so the parameter is malformed and not merely
    // different.
    EXPECT_EQ(VCard::checkCharset_isEncoding("EMAIL;CHARSET", "utf-8"), -2);
    EXPECT_EQ(VCard::checkCharset_isEncoding("EMAIL;INTERNET", "utf-8"), 0);
    EXPECT_EQ(VCard::checkCharset_isEncoding(std::nullopt, "utf-8"), -2);
    // Pieces are trimmed and compared whole: spaces and lower case do not matter, extra letters as
    // in FAXES do.
    EXPECT_TRUE(VCard::isIncludingFaxTag("TEL;WORK; fax "));
    EXPECT_FALSE(VCard::isIncludingFaxTag("TEL;FAXES"));
    // The plus sign, spaces, brackets and the final x go; the rest keeps its order.
    EXPECT_EQ(VCard::getValidFaxNumberString("+1 (2) *3#4:5=6x"), "12*3#4:5=6");
    EXPECT_EQ(VCard::getValidFaxNumberString(std::nullopt), "");
}

}  // namespace
