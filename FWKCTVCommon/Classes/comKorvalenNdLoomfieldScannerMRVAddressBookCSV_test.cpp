// CSV files against python3's csv module both ways, and the edge cases of the row and field
// rules, the cuts and the limit.
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookCSV.h"

#include <gtest/gtest.h>

#include "FWKCTVCommon/Classes/testing/MRVFileTestSupport.h"

namespace {

using namespace mrv_files_test;
using CSV = comKorvalenNdLoomfieldScannerMRVAddressBookCSV;

// Sets the fields without validating them, so a test can export a number that the import would
// refuse.
std::shared_ptr<CSV::Fax> fax(std::int32_t number, const std::string& name,
                              const std::string& value) {
    auto r = CSV::Fax::create();
    r->setNumber(number);
    r->setName(name);
    r->setFaxNumber(value);
    return r;
}

std::shared_ptr<CSV::MyFax> myFax(const std::string& name, const std::string& value,
                                  const std::string& company, const std::string& memo) {
    auto r = CSV::MyFax::create();
    r->setName(name);
    r->setFaxNumber(value);
    r->setCompany(company);
    r->setMemo(memo);
    return r;
}

// python3's csv.reader over the file: one line per row, fields separated by a tab.
constexpr const char* kReadWithPython = R"(import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    for row in csv.reader(f):
        sys.stdout.write("\t".join(row) + "\n")
)";

// Gives each test its own folder and file path, plus helpers that write a content to that path and
// import it.
class CSVFileTest : public ::testing::Test {
protected:
    // Must stay declared before `path`, whose initializer calls it.
    ScratchFolder folder;
    std::string path = folder.file("rows.csv");
    CSV csv;

    // `importer` is a pointer to one of the four import methods, so a single helper serves the
    // record kinds.
    template <class T, class Import>
    std::uint32_t import(std::string_view content, std::uint32_t limit, Import importer,
                         CSV::List<T>& out, std::uint32_t& count, std::uint8_t& tooMany) {
        writeBytes(path, content);
        // A value no test expects, so an import that failed to reset the count would be noticed.
        // tooMany starts at 0 because the import only ever sets it to 1.
        count = 99;
        tooMany = 0;
        return (csv.*importer)(path, &count, limit, &tooMany, &out);
    }
    // For tests that need only the records and the result; the count and the flag are thrown away.
    std::uint32_t importFax(std::string_view content, CSV::List<CSV::Fax>& out,
                            std::uint32_t limit = 100) {
        std::uint32_t count = 0;
        std::uint8_t tooMany = 0;
        return import(content, limit, &CSV::fax_Import_outNumb_withLimit_tooManyRecord_outRecord,
                      out, count, tooMany);
    }
};

TEST_F(CSVFileTest, ExportReadsInPythonsCsvWithTheSameFields) {
    // The three records cover a comma in a name, quotes in a name, and both in a fax number.
    const CSV::List<CSV::Fax> records = {fax(1, "Smith, John", "0301-555"),
                                         fax(2, "Say \"Hi\" and \"Bye\"", "123"),
                                         fax(3, "Device", "12,3\"4")};
    ASSERT_EQ(csv.fax_Export_withRecord(path, &records), 0u);
    const Bytes bytes = readBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text,
              "1,\"Smith, John\",0301-555\r\n2,\"Say \"\"Hi\"\" and \"\"Bye\"\"\",123\r\n"
              "3,Device,\"12,3\"\"4\"\r\n");
    // An independent reader must get the original fields back from the same file, so a quoting
    // error shared by the export and import halves cannot hide.
    EXPECT_EQ(runPython(kReadWithPython, {path}),
              "1\tSmith, John\t0301-555\n2\tSay \"Hi\" and \"Bye\"\t123\n3\tDevice\t12,3\"4\n");

    CSV::List<CSV::Fax> back;
    ASSERT_EQ(importFax(text, back), 0u);
    ASSERT_EQ(back.size(), 2u);  // "12,3\"4" is no fax number
    EXPECT_EQ(back[0]->name(), "Smith, John");
    EXPECT_EQ(back[1]->name(), "Say \"Hi\" and \"Bye\"");
    EXPECT_EQ(back[1]->number(), 2);

    const CSV::List<CSV::MyFax> pcFax = {myFax("Doe, Jane", "0301", "A \"B\"", "x,y")};
    ASSERT_EQ(csv.pcFax_Export_withRecord(path, &pcFax), 0u);
    const Bytes pcBytes = readBytes(path);
    EXPECT_EQ(std::string(pcBytes.begin(), pcBytes.end()),
              "\"Doe, Jane\",0301,\"A \"\"B\"\"\",\"x,y\"\r\n");
    EXPECT_EQ(runPython(kReadWithPython, {path}), "Doe, Jane\t0301\tA \"B\"\tx,y\n");

    // An empty list succeeds and replaces the previous rows with an empty file.
    const CSV::List<CSV::Fax> none;
    ASSERT_EQ(csv.fax_Export_withRecord(path, &none), 0u);
    EXPECT_TRUE(readBytes(path).empty());
    // Either argument missing is enough for the error: here the path, in the next call the list.
    EXPECT_EQ(csv.fax_Export_withRecord(std::nullopt, &none), 0x20000006u);
    EXPECT_EQ(csv.fax_Export_withRecord(folder.file("no/such/folder/") + "x.csv", nullptr),
              0x20000006u);
}

TEST_F(CSVFileTest, FilesWrittenByPythonsCsvImport) {
    const std::string script = R"(import csv, sys
rows = [["Doe, Jane", "0301-555", "Caf\u00e9 \"Lux\"", "two\nlines"],
        ["Plain", "123", "", ""],
        ["\u6771\u4eac", "*9#", "x" * 70, ""]]
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    csv.writer(f).writerows(rows)
)";
    // Python's writer ends its rows with CR LF and quotes the fields that need it, among them the
    // memo with a line end.
    runPython(script, {path});
    CSV::List<CSV::MyFax> out;
    std::uint32_t count = 0;
    std::uint8_t tooMany = 0;
    ASSERT_EQ(csv.pcFax_Import_outNumb_withLimit_tooManyRecord_outRecord(path, &count, 10, &tooMany,
                                                                         &out),
              0u);
    // Rows are split at every LF first: the memo's line end cuts its row after "two" (the
    // open quote ends with the row), and the rest, one field, is dropped.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(out[0]->name(), "Doe, Jane");
    EXPECT_EQ(out[0]->company(), "Caf\xC3\xA9 \"Lux\"");
    EXPECT_EQ(out[0]->memo(), "two");
    EXPECT_EQ(out[1]->name(), "Plain");
    EXPECT_EQ(out[1]->faxNumber(), "123");
    EXPECT_EQ(out[2]->name(), "\xE6\x9D\xB1\xE4\xBA\xAC");
    // The 70 letters written by the script are cut to the 64 units allowed for a company.
    EXPECT_EQ(out[2]->company(), std::string(64, 'x'));

    runPython(R"(import csv, sys
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    csv.writer(f).writerows([["Doe, Jane", "0301", "A \"B\"", "x,y"]])
)",
              {path});
    // Imports append, so without this the list would hold four records instead of one.
    out.clear();
    ASSERT_EQ(csv.pcFax_Import_outNumb_withLimit_tooManyRecord_outRecord(path, &count, 10, &tooMany,
                                                                         &out),
              0u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->name(), "Doe, Jane");
    EXPECT_EQ(out[0]->company(), "A \"B\"");
    EXPECT_EQ(out[0]->memo(), "x,y");
}

TEST(CSVFieldsTest, SplittingRule) {
    // Covers the empty row, a doubled quote outside quoted mode, a mode switch in mid-field, an
    // unclosed quote that keeps its comma, and a CR inside a row, which is plain text to the
    // splitter.
    const struct {
        std::string_view row;
        std::vector<std::string> fields;
    } cases[] = {
        {"", {""}},
        {"a,\"\",b", {"a", "\"", "b"}},
        {"ab\"c,d\"e,f", {"abc,de", "f"}},
        {"\"a\"\"b\",c", {"a\"b", "c"}},
        {"\"\"\"x\"", {"\"x"}},
        {"\"open,to the end", {"open,to the end"}},
        {"a\rb,c", {"a\rb", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CSV::columOfRowRecord(c.row), c.fields) << c.row;
    // Three quotes go in and six come out, with none added around the text.
    EXPECT_EQ(CSV::encoderStringCSVField("a\"b\"\""), "a\"\"b\"\"\"\"");
}

TEST(CSVFieldsTest, Cuts) {
    std::string twelve;
    // Three bytes each, so 36 bytes in total.
    for (int i = 0; i < 12; ++i) twelve += "\xE6\x9D\xB1";
    // Ten characters take 30 bytes; an eleventh would need 33.
    EXPECT_EQ(CSV::validString_validLen(twelve, 32), twelve.substr(0, 30));
    EXPECT_EQ(CSV::validString_validLen(std::string(40, 'a'), 32), std::string(32, 'a'));
    EXPECT_EQ(CSV::validString_validLen(std::nullopt, 32), "");
    // A base letter and its combining accent go together.
    const std::string accented = std::string(63, 'c') + "e\xCC\x81" + "zz";
    // The e is unit 64 and its accent unit 65, so the pair does not fit and 63 letters remain, one
    // below the limit.
    EXPECT_EQ(CSV::validStringWithLen_validLen(accented, 64), std::string(63, 'c'));
    // Plain letters are cut exactly at the limit, and the shorter text in the next check comes
    // back unchanged.
    EXPECT_EQ(CSV::validStringWithLen_validLen(std::string(300, 'm'), 254), std::string(254, 'm'));
    EXPECT_EQ(CSV::validStringWithLen_validLen(std::string(10, 'm'), 254), std::string(10, 'm'));
    // A surrogate pair is two units: it does not fit a limit of 1.
    EXPECT_EQ(CSV::validStringWithLen_validLen("\xF0\x9F\x98\x80", 1), "");
}

TEST_F(CSVFileTest, RowsAndLimits) {
    // Each case gives the file's content, the limit, and the expected count and flag. A last row
    // without a line end is lost, as in the first two cases. The flag needs a good row beyond the
    // limit: a bad third row leaves it at 0, while a limit of 0 raises it at the first good row.
    const struct {
        const char* what;
        std::string content;
        std::uint32_t limit;
        std::uint32_t count;
        std::uint8_t tooMany;
    } cases[] = {
        {"no final line end", "1,A,1\r\n2,B,2", 10, 1, 0},
        {"one row without line end", "1,A,1", 10, 0, 0},
        {"LF alone ends rows", "1,A,1\n2,B,2\n", 10, 2, 0},
        {"empty fax number and name drop rows", "1,A,\r\n2,,2\r\n3,C,3\r\n", 10, 1, 0},
        {"wrong field count", "1,A\r\n1,A,1,x\r\n", 10, 0, 0},
        {"bad fax characters", "1,A,12a\r\n", 10, 0, 0},
        {"limit 2, three rows", "1,A,1\r\n2,B,2\r\n3,C,3\r\n", 2, 2, 1},
        {"limit 2, two rows", "1,A,1\r\n2,B,2\r\n", 2, 2, 0},
        {"limit 2, bad third row", "1,A,1\r\n2,B,2\r\n3,,3\r\n", 2, 2, 0},
        {"limit 0", "1,A,1\r\n", 0, 0, 1},
        {"empty file", "", 10, 0, 0},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, so that its size can be compared with the count of that one
        // import.
        CSV::List<CSV::Fax> out;
        std::uint32_t count = 0;
        std::uint8_t tooMany = 0;
        EXPECT_EQ(
            import(c.content, c.limit, &CSV::fax_Import_outNumb_withLimit_tooManyRecord_outRecord,
                   out, count, tooMany),
            0u)
            << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        EXPECT_EQ(out.size(), c.count) << c.what;
        EXPECT_EQ(tooMany, c.tooMany) << c.what;
    }
    CSV::List<CSV::Fax> out;
    // The byte E9 opens a three-byte character in UTF-8, but a plain t follows it, so the file is
    // refused as a whole.
    EXPECT_EQ(importFax("1,\xE9t\xE9,1\r\n", out), 0x20000102u);  // Latin-1, not UTF-8
    // The file does not exist either, yet the argument error is returned: arguments are checked
    // before the file is read.
    EXPECT_EQ(csv.fax_Import_outNumb_withLimit_tooManyRecord_outRecord(folder.file("none.csv"),
                                                                       nullptr, 1, nullptr, &out),
              0x20000006u);
    std::uint32_t count = 0;
    std::uint8_t tooMany = 0;
    EXPECT_EQ(csv.fax_Import_outNumb_withLimit_tooManyRecord_outRecord(folder.file("none.csv"),
                                                                       &count, 1, &tooMany, &out),
              0x20000102u);
    // None of the three failed calls may have added a record.
    EXPECT_TRUE(out.empty());
}

TEST_F(CSVFileTest, EmailRows) {
    CSV::List<CSV::Email> out;
    std::uint32_t count = 0;
    std::uint8_t tooMany = 0;
    // Bob has no address and Cy's is not valid, so only the first row becomes a record; exporting
    // it below gives that row back.
    ASSERT_EQ(
        import("4,Ann,ann@example.com\r\n5,Bob,\r\n6,Cy,not an address\r\n", 10,
               &CSV::email_Import_outNumb_withLimit_tooManyRecord_outRecord, out, count, tooMany),
        0u);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(out[0]->number(), 4);
    EXPECT_EQ(out[0]->mailAddress(), "ann@example.com");
    ASSERT_EQ(csv.email_Export_withRecord(path, &out), 0u);
    const Bytes bytes = readBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "4,Ann,ann@example.com\r\n");
}

TEST_F(CSVFileTest, ContactRows) {
    CSV::List<CSV::Contact> out;
    std::uint32_t count = 0;
    std::uint8_t tooMany = 0;
    // Two of the five rows survive. Bob fails on the leading 1, Cy on his address, and Di has
    // neither address nor fax number. Ed needs only his fax number.
    ASSERT_EQ(import("0,7,Ann,an,YES,ann@example.com,123\n"
                     "1,8,Bob,bo,0,bob@example.com,\n"
                     "0,9,Cy,cy,0,bad address,\n"
                     "0,10,Di,di,0,,\n"
                     "0,11,Ed,ed,t,,555\n",
                     10, &CSV::contact_Import_outNumb_withLimit_tooManyRecord_outRecord, out, count,
                     tooMany),
              0u);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(out[0]->number(), 7);
    EXPECT_TRUE(out[0]->isFavorite());
    EXPECT_EQ(out[0]->indexKey(), "an");
    EXPECT_EQ(out[1]->faxNumber(), "555");
    ASSERT_EQ(csv.contact_Export_withRecord(path, &out), 0u);
    const Bytes bytes = readBytes(path);
    // YES and t were both read as true and are written as 1, so the file is normalized rather than
    // reproduced. Ed's missing address leaves two commas side by side.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "0,7,Ann,an,1,ann@example.com,123\n0,11,Ed,ed,1,,555\n");
}

}  // namespace
