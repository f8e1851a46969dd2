/*
 * Checks the CSV reader, the import and the export, mostly through small literal texts. Field
 * splitting is tested twice: against a table of expected fields, and against a slow byte-at-a-time
 * model that random texts are run through beside the real reader. The import tests share a fixture
 * that fixes the C locale and records log messages, so a rejected row can be told from one that
 * was never reached. The export test fills the records directly and compares the resulting bytes.
 */
#include "Listernak/DeviceAccess/LstkCSV.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <optional>
#include <random>

#include "Listernak/DeviceAccess/LstkAlert.h"
#include "Listernak/DeviceAccess/testing/LstkRecords.h"
#include "Listernak/DeviceAccess/testing/RecordingLogger.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

// The span only points into the text, so the text has to outlive the reader or import that uses
// it.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Reads up to the first zero unit, so the array must be terminated.
std::u16string Text(const UniChar* units) {
    return std::u16string(reinterpret_cast<const char16_t*>(units));
}

struct Field {
    std::string bytes;
    bool rowEnded;
    bool operator==(const Field&) const = default;
};

// Stops as soon as the cursor reaches the end, so a final line end or comma adds no empty field:
// ",\n" gives two fields, not three.
std::vector<Field> Fields(std::string_view text) {
    Lstk::CSVReader in(Bytes(text));
    std::vector<Field> fields;
    while (!in.AtEnd()) {
        Field field;
        in.ReadField(field.bytes, field.rowEnded);
        fields.push_back(field);
    }
    return fields;
}

TEST(CSVReadFieldTest, StateMachine) {
    const struct {
        const char* what;
        std::string_view text;
        std::vector<Field> fields;
    } cases[] = {
        {"lone CR starts the next row", "a\rb", {{"a", true}, {"b", true}}},
        {"CR LF", "a,b\r\nc", {{"a", false}, {"b", true}, {"c", true}}},
        {"quoted CR LF and comma", "\"x\r\n,y\",z\n", {{"x\r\n,y", false}, {"z", true}}},
        {"doubled quote", "\"a\"\"b\"\n", {{"a\"b", true}}},
        {"text after the closing quote", "\"ab\"cd,e", {{"abcd", false}, {"e", true}}},
        {"quote inside unquoted", "a\"b,c", {{"a\"b", false}, {"c", true}}},
        {"last row without line end", "a,b", {{"a", false}, {"b", true}}},
        {"empty fields", ",\n", {{"", false}, {"", true}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Fields(c.text), c.fields) << c.what;

    // The bytes beyond the 1024 kept are still consumed. If the cursor stopped at the limit, the
    // second field would begin with the other 976 x's instead of being "y".
    const std::string longField(2000, 'x');
    const auto fields = Fields(longField + ",y");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].bytes.size(), 1024u);
    EXPECT_EQ(fields[1].bytes, "y");
}

// The field rule byte by byte, as written down: start, unquoted, quoted, after-quote and
// after-CR, at most 1024 bytes kept.
std::vector<Field> FieldsByteByByte(std::string_view text) {
    enum { Start, Unquoted, Quoted, AfterQuote, AfterCR };
    std::vector<Field> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        // A row counts as ended unless a comma is met, which covers a last row without a line end.
        Field field{"", true};
        int state = Start;
        auto keep = [&field](char c) {
            if (field.bytes.size() < 1024) field.bytes += c;
        };
        while (at < text.size()) {
            const char c = text[at];
            // An LF right after the CR belongs to the same line end. Any other byte is left unread
            // and starts the next field.
            if (state == AfterCR) {
                if (c == '\n') ++at;
                break;
            }
            if (state == Quoted) {
                ++at;
                if (c == '"') {
                    state = AfterQuote;
                } else {
                    keep(c);
                }
                continue;
            }
            // After a closing quote, a second quote stands for one literal quote and reopens the
            // quoted stretch. In the unquoted state a quote falls through and is kept as text.
            if (c == '"' && state != Unquoted) {
                ++at;
                if (state == AfterQuote) keep(c);
                state = Quoted;
                continue;
            }
            ++at;
            if (c == ',') {
                field.rowEnded = false;
                break;
            }
            if (c == '\n') break;
            if (c == '\r') {
                state = AfterCR;
                continue;
            }
            keep(c);
            state = Unquoted;
        }
        fields.push_back(field);
    }
    return fields;
}

// Texts of the bytes that steer the rule, with runs long enough to cross the kept length.
TEST(CSVReadFieldTest, AgreesWithTheRuleByteByByte) {
    // The fixed seed makes each run build the same texts, so a failure can be repeated.
    std::mt19937 random(117);
    // The 1100-byte piece crosses the 1024 limit by itself, while the 300-byte one needs four
    // copies, so the cut falls at varying places within a run.
    const std::string pieces[] = {",",
                                  "\"",
                                  "\"\"",
                                  "\r",
                                  "\n",
                                  "\r\n",
                                  "a",
                                  "bc",
                                  std::string(300, 'x'),
                                  std::string(1100, 'y')};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
        ASSERT_EQ(Fields(text), FieldsByteByByte(text)) << text.substr(0, 80);
    }
}

class CSVImportTest : public ::testing::Test {
protected:
    // The import asks isprint and isalnum, whose answers depend on the locale. The logger is held
    // in an optional so that it is built after InitInfrastructure and not together with the
    // fixture.
    void SetUp() override {
        std::setlocale(LC_ALL, "C");
        LogUtils::InitInfrastructure();
        log_.emplace();
    }
    bool Logged(const std::string& text) const {
        for (const auto& m : log_->Messages()) {
            if (m.text == text && m.code == 0x20064) return true;
        }
        return false;
    }
    std::optional<lstktest::RecordingLogger> log_;
};

// A row that parses but fails the content checks is logged and skipped, while one that cannot be
// parsed ends the import without a message.
TEST_F(CSVImportTest, ChecksRowsAndStopsAtBadLines) {
    LSTKDATA fax;
    // Row 2 fails on the space in its number, row 3 on its empty name. 65541 would become 5 if cut
    // to 16 bits, so the range check uses the uncut value. The blank line yields one field where
    // three are needed, which ends the import before "Late" is reached.
    Lstk::CSVImportBytes(Bytes("1,Ann,0123\r\n2,Bob,01 23\r\n3,,555\r\n65541,Big,1\r\n"
                               "-1,Neg,1\r\n4,\"Cy, Jr\",*#-:=\r\n\r\n5,Late,1\r\n"),
                         Lstk::kCSVFax, fax);
    const auto& rows = fax.Records<tag_LSTK_FAX>();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(Text(rows[1].name), u"Cy, Jr");
    EXPECT_TRUE(Logged("Lstk_Import: FAX: bad entry. id 2\n"));
    EXPECT_TRUE(Logged("Lstk_Import: FAX: bad entry. id 65541\n"));

    LSTKDATA mail;
    // The "+" is outside the address characters, so row 2 is skipped. The leading blank of " x3"
    // would be accepted, but no digits follow it, so parsing fails and the import ends there.
    Lstk::CSVImportBytes(Bytes("1,A,a.b@c_d-e\n2,B,a+b@c\n x3,C,c@d\n"), Lstk::kCSVEMail, mail);
    ASSERT_EQ(mail.Records<tag_LSTK_EMAIL>().size(), 1u);
    EXPECT_TRUE(Logged("Lstk_Import: EMAIL: bad entry. id 2\n"));

    LSTKDATA myFax;
    const std::time_t before = std::time(nullptr);
    Lstk::CSVImportBytes(Bytes("Ann,0123,Co,Note\nCaf\xe9,1,,\n"), Lstk::kCSVMyFax, myFax);
    const auto& entries = myFax.Records<tag_LSTK_MYFAX>();
    ASSERT_EQ(entries.size(), 1u);  // 0xe9 is not printable in the C locale
    // PC-fax rows carry no id column, so the id stays 0 both in the record and in the log message.
    EXPECT_EQ(entries[0].id, 0);
    EXPECT_GE(entries[0].timestamp, before);
    EXPECT_EQ(Text(entries[0].note), u"Note");
    EXPECT_TRUE(Logged("Lstk_Import: MYFAX: bad entry. id 0\n"));
}

// With 200 rows the limit is reached but not exceeded, so no alert appears. With 205, row 201 is
// refused and the import returns at once, which is why the remaining four rows raise no further
// alerts.
TEST_F(CSVImportTest, LimitStopsWithOneAlert) {
    for (const int rows : {200, 205}) {
        std::string text;
        for (int i = 1; i <= rows; ++i) text += std::to_string(i) + ",N,1\r\n";
        platform::ui::testing::ScriptedUser user;
        if (rows > 200) user.answerNextAlertWithButton(Lstk::LocalizedText("IDOK"));
        LSTKDATA data;
        Lstk::CSVImportBytes(Bytes(text), Lstk::kCSVFax, data);
        EXPECT_EQ(data.Records<tag_LSTK_FAX>().size(), 200u);
        EXPECT_EQ(user.shownAlerts().size(), rows > 200 ? 1u : 0u);
        EXPECT_EQ(user.unexpected(), 0u);
    }
}

TEST(CSVExportTest, QuotesWhatNeedsIt) {
    LSTKDATA data;
    // The export keeps only the low 8 bits of each unit, so U+0141 comes out as 0x41, the letter
    // A. Inner quotes are doubled, and only fields holding a comma, quote, CR or LF are quoted.
    data.Records<tag_LSTK_FAX>() = {lstktest::FaxRecord(3, u"a,b", u"0123"),
                                    lstktest::FaxRecord(4, u"say \"hi\"", u"\u0141")};
    const auto bytes = Lstk::CSVExportBytes(Lstk::kCSVFax, data);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "3,\"a,b\",0123\r\n4,\"say \"\"hi\"\"\",A\r\n");
    EXPECT_TRUE(Lstk::CSVExportBytes(7, data).empty());
}

}  // namespace
