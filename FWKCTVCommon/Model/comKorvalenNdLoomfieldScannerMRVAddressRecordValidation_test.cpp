/*
 * Exercises the record validators with tables of accepted and refused values, and checks the exact
 * error texts that come with a refusal. The fixture installs the test bundle before each test,
 * because labels and messages are looked up there; a text the bundle lacks shows up as its own key
 * in the expectations. A fax record stands in for the base class where the kind does not matter,
 * while number ranges and member limits are tried on the concrete kinds. One test switches the
 * process locale and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"
#include "FWKCTVCommon/Model/testing/MRVModelTestBundle.h"

namespace {

using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

// GoogleTest builds a new fixture for each test, so fax_ starts fresh every time. It is created
// before SetUp() runs, hence before this fixture has installed the bundle.
class RecordValidation : public ::testing::Test {
protected:
    void SetUp() override { installModelTestBundle(); }
    std::shared_ptr<Record> fax_ = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
};

// invalidChar is the expected value of the output flag: true only for rows refused over a
// character that is allowed nowhere in an address.
struct MailCase {
    const char* text;
    bool valid;
    bool invalidChar;
};

TEST_F(RecordValidation, MailAddressRule) {
    const MailCase cases[] = {
        {"ann.lee2@mail.example.com", true, false},
        {"", true, false},
        {"annlee", true, false},  // no at sign needed
        {"ann_lee@example.com", true, false},
        {".ann@example.com", false, false},
        {"ann..lee@example.com", false, false},
        {"ann@.example.com", false, false},
        {"@example.com", false, false},
        {"ann.@example.com", false, false},
        {"ann@b@example.com", false, false},
        {"ann@example.", false, false},
        {"ann@", false, false},
        {"ann@exa_mple.com", false, false},
        {"ann lee@example.com", false, true},
        {"ann(x)@example.com", false, true},
        {"ann@example.com ", false, true},
        {"ann\xC3\xA9@example.com", false, true},
    };
    for (const MailCase& c : cases) {
        // Starts as the opposite of the expected value, so a validator that forgot to write the
        // flag would fail in each row.
        bool invalidChar = !c.invalidChar;
        EXPECT_EQ(
            Record::validateMailAddress_isIncludedInvalidChar(std::string(c.text), &invalidChar),
            c.valid)
            << c.text;
        EXPECT_EQ(invalidChar, c.invalidChar) << c.text;
    }
    // Absent differs from empty, which the second row accepts; the null flag pointer must be
    // tolerated too.
    EXPECT_FALSE(Record::validateMailAddress_isIncludedInvalidChar(std::nullopt, nullptr));
}

// A misplaced character yields the bundle's format message alone, whereas a forbidden character
// yields a message naming the field together with a suggestion. The same error object serves both
// calls, so the second has to overwrite the first description.
TEST_F(RecordValidation, MailAddressErrorDependsOnTheKindOfFault) {
    MRVRecordError error;
    EXPECT_FALSE(fax_->validateMailAddress_error(std::string("ann..lee@example.com"), &error));
    EXPECT_EQ(error.domain, "ContavelErrorDomain");
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.localizedDescription, "The e-mail address is not well formed.");
    // The suggestion is optional, and the format message comes without one.
    EXPECT_FALSE(error.localizedRecoverySuggestion);

    EXPECT_FALSE(fax_->validateMailAddress_error(std::string("ann lee@example.com"), &error));
    EXPECT_EQ(error.localizedDescription, "Check the characters of E-mail.");
    // The bundle has no text for this key, so the lookup answers with the key itself.
    EXPECT_EQ(error.localizedRecoverySuggestion, "IDS_ERRMSG_STRINGCHECK_MAIL");

    // The second at sign is refused even when the caller passes no error object; the verdict must
    // not depend on one.
    EXPECT_FALSE(fax_->validateMailAddress_error(std::string("a@@b"), nullptr));
    EXPECT_TRUE(fax_->validateMailAddress_error(std::string("a@b"), nullptr));
    EXPECT_FALSE(fax_->validateMailAddress_error(std::nullopt, &error));
}

TEST_F(RecordValidation, FaxNumberCharacters) {
    const std::pair<const char*, bool> cases[] = {
        {"03-1234-5678", true}, {"*#12:=3", true}, {"", true},
        {"03 1234", false},     {"+81312", false}, {"12a", false},
    };
    // Runs every row through both the static check and the member that reports errors, so the two
    // cannot drift apart. The plus sign of "+81312" is refused although it is common in
    // international numbers.
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(Record::validateFaxNumber(std::string(text)), valid) << text;
        MRVRecordError error;
        EXPECT_EQ(fax_->validateFaxNumber_error(std::string(text), &error), valid) << text;
        if (!valid) {
            EXPECT_EQ(error.localizedDescription, "Check the characters of Fax.");
            EXPECT_EQ(error.localizedRecoverySuggestion, "IDS_ERRMSG_STRINGCHECK_FAXNUMBER");
        }
    }
    // The static check refuses an absent number, while the empty one in the table passes.
    EXPECT_FALSE(Record::validateFaxNumber(std::nullopt));
    // A full-width digit, malformed UTF-8 and a NUL byte are no fax characters either.
    for (const std::string_view text :
         {std::string_view("03\xEF\xBC\x90"), std::string_view("\xFF\x31\x32"),
          std::string_view("1\0002", 3)}) {
        // The view carries an explicit length of 3 for the NUL case: built from a plain pointer it
        // would end at the NUL and hold just "1", a valid number. Copying the view into a
        // std::string keeps all three bytes.
        EXPECT_FALSE(Record::validateFaxNumber(std::string(text))) << text;
    }
}

// Tries both edges of the range, 1 and 65535, and their outer neighbours 0 and 65536. Type 7 shows
// that an unlisted server type takes the SMB suggestion.
TEST_F(RecordValidation, PortRangeWithTypeDependentSuggestion) {
    struct {
        std::int32_t port;
        std::int32_t type;
        bool valid;
        const char* suggestion;
    } const cases[] = {
        {0, 0, false, "IDS_ERRMSG_STRINGCHECK_RANGE_FTP"},
        {65536, 1, false, "IDS_ERRMSG_STRINGCHECK_RANGE_SMB"},
        {-1, 7, false, "IDS_ERRMSG_STRINGCHECK_RANGE_SMB"},
        {1, 0, true, ""},
        {65535, 1, true, ""},
    };
    for (const auto& c : cases) {
        MRVRecordError error;
        EXPECT_EQ(fax_->validatePort_withType_error(c.port, c.type, &error), c.valid) << c.port;
        // Suggestions are compared for refused ports only; the empty strings in the valid rows are
        // placeholders that are never read.
        if (!c.valid) {
            EXPECT_EQ(error.localizedDescription, "Check the value of Port.");
            EXPECT_EQ(error.localizedRecoverySuggestion, c.suggestion);
        }
    }
}

// The same text "ab\ncd" passes or fails by the flag alone, while the tab fails with the flag on
// and off, so the flag opens the way for line feeds and not for control characters at large.
TEST_F(RecordValidation, AsciiTextWithAndWithoutLineFeeds) {
    struct {
        const char* text;
        bool allowNewLine;
        bool valid;
    } const cases[] = {
        {"ab\ncd", true, true}, {"ab\ncd", false, false},      {"a\tb", true, false},
        {"a\tb", false, false}, {"caf\xC3\xA9", false, false}, {"~ !x", false, true},
        {"", false, true},
    };
    for (const auto& c : cases) {
        MRVRecordError error;
        // The label comes from the caller, here "Subject", and must appear unchanged in the
        // description.
        EXPECT_EQ(fax_->validateAsAsciiString_andAllowNewLine_andLabel_andError(
                      std::string(c.text), c.allowNewLine, "Subject", &error),
                  c.valid)
            << c.text;
        if (!c.valid) {
            EXPECT_EQ(error.localizedDescription, "Check the characters of Subject.");
            EXPECT_EQ(error.localizedRecoverySuggestion, "IDS_ERRMSG_STRINGCHECK_EISUKIGOU");
        }
    }
    // Absent text is accepted by this shared check, unlike in the field validators built on it.
    EXPECT_TRUE(fax_->validateAsAsciiString_andAllowNewLine_andLabel_andError(std::nullopt, false,
                                                                              "x", nullptr));
}

// Characters are classified as code points in the current locale: a UTF-8 locale, as the
// editor sets at start, takes the printable Latin-1 letters (names the device's book holds);
// the C locale only 0x20 to 0x7E. Nothing above U+00FF, and no control character, passes.
TEST_F(RecordValidation, PrintableLatin1NamesPassInAUtf8LocaleOnly) {
    // Copied into a string because a later setlocale() call may overwrite the buffer behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // The "Renée" literal is split in two because a hex escape takes every hex digit that follows
    // it: unsplit, the "e" would join "\xA9" in one oversized value.
    struct {
        const char* text;
        bool inUtf8;
        bool inC;
    } const cases[] = {
        {"Zo\xC3\xAB M\xC3\xBCller", true, false},  // Zoë Müller
        {"\xC2\xA0\xC3\xBF", true, false},          // U+00A0 and U+00FF
        {"Ren\xC3\xA9"
         "e ~",
         true, false},
        {"Plain ~ name", true, true},
        {"\xC4\x80", false, false},      // U+0100
        {"\xE2\x82\xAC", false, false},  // U+20AC
        {"\xC2\x85", false, false},      // U+0085, a control character
        {"\x7F", false, false},
    };
    for (const auto& [locale, utf8] : {std::pair{"C.UTF-8", true}, std::pair{"C", false}}) {
        // A failed setlocale() returns null and leaves the old locale in force, which would make
        // the rows below test the wrong one; the assertion ends the test instead.
        ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr) << locale;
        for (const auto& c : cases) {
            const bool valid = utf8 ? c.inUtf8 : c.inC;
            EXPECT_EQ(fax_->validateName_error(std::string(c.text), nullptr), valid)
                << locale << ": " << c.text;
            // Memo and name give the same verdict in each row, since both pass through the same
            // ASCII check with line feeds refused.
            EXPECT_EQ(fax_->validateMemo_error(std::string(c.text), nullptr), valid)
                << locale << ": " << c.text;
        }
    }
    // The locale belongs to the whole process, so tests that run later would otherwise inherit
    // "C".
    std::setlocale(LC_CTYPE, saved.c_str());
}

// Each refusal must name its own field, which would show a validator wired to the wrong label. A
// server record is used here.
TEST_F(RecordValidation, TextFieldsUseTheirOwnLabelAndRefuseAbsentValues) {
    auto server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create();
    MRVRecordError error;
    EXPECT_FALSE(server->validateUser_error(std::string("j\xC3\xB6rg"), &error));
    EXPECT_EQ(error.localizedDescription, "Check the characters of User.");
    EXPECT_FALSE(server->validatePassword_error(std::string("a\tb"), &error));
    EXPECT_EQ(error.localizedDescription, "Check the characters of Password.");

    // Reset so that the next expectation can tell an untouched error from one left over from the
    // password check.
    error = MRVRecordError{};
    EXPECT_FALSE(server->validateName_error(std::nullopt, &error));
    EXPECT_TRUE(error.localizedDescription.empty()) << "no error object for an absent value";
    EXPECT_TRUE(server->validateMemo_error(std::string(""), nullptr));
    // An index key only has to be present: the leading tab, refused in a name, is accepted here.
    EXPECT_TRUE(server->validateIndexKey_error(std::string("\t any"), nullptr));
    EXPECT_FALSE(server->validateIndexKey_error(std::nullopt, nullptr));

    EXPECT_TRUE(server->validateServer_error(std::string("fe80::1"), nullptr));
    EXPECT_TRUE(server->validateServer_error(std::string("files-1.example.com"), nullptr));
    EXPECT_FALSE(server->validateServer_error(std::string("files_1"), &error));
    EXPECT_EQ(error.localizedDescription, "Check the characters of Server.");
    EXPECT_EQ(error.localizedRecoverySuggestion, "IDS_ERRMSG_STRINGCHECK_NET");
}

// Tries 0, 1, the maximum and the maximum plus one for each kind. For a fax address 200 passes,
// and 201 fails with "Enter a number from 1 to 200."
TEST_F(RecordValidation, NumberRangePerKind) {
    const std::pair<std::shared_ptr<Record>, std::int32_t> kinds[] = {
        {comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create(), 200},
        {comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::create(), 6},
        {comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create(), 100},
        {comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::create(), 10},
        {comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create(), 32},
        {comKorvalenNdLoomfieldScannerMRVDeviceContactAddress::create(), 120},
        {comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create(), 500},
        {comKorvalenNdLoomfieldScannerMRVMyFaxGroup::create(), 500},
    };
    for (const auto& [record, max] : kinds) {
        // Adds the class name to a failure message, as the expectations are identical for all
        // rows.
        SCOPED_TRACE(record->kind().className());
        EXPECT_EQ(record->maxNumber(), max);
        EXPECT_FALSE(record->validateNumber_error(0, nullptr));
        EXPECT_TRUE(record->validateNumber_error(1, nullptr));
        EXPECT_TRUE(record->validateNumber_error(max, nullptr));
        MRVRecordError error;
        EXPECT_FALSE(record->validateNumber_error(max + 1, &error));
        // The label is taken from the record because kinds may word it differently; the check
        // after the loop pins the fax text "Speed Dial".
        EXPECT_EQ(error.localizedDescription, "Check the value of " + record->numberLabel() + ".");
        EXPECT_EQ(error.localizedRecoverySuggestion,
                  "Enter a number from 1 to " + std::to_string(max) + ".");
    }
    MRVRecordError error;
    fax_->validateNumber_error(0, &error);
    EXPECT_EQ(error.localizedDescription, "Check the value of Speed Dial.");
}

// Records of a kind, numbered from 1.
template <class T>
MRVRecordSet recordsOf(std::size_t count) {
    // The numbers run from 1 to count, so each record in the set has its own.
    MRVRecordSet set;
    for (std::size_t i = 0; i < count; ++i) {
        auto record = T::create();
        record->setNumber(static_cast<std::int32_t>(i + 1));
        set.insert(record);
    }
    return set;
}

// The proposed set of 201 is over the limit of 200 in both rows. What changes is the group's
// present size: 199 leaves one place free and expects the MULTI texts, 200 leaves none and expects
// the SINGLE texts.
TEST_F(RecordValidation, MemberLimitTextsDependOnWhetherTheGroupIsFull) {
    auto group = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::create();
    const MRVRecordSet proposed201 =
        recordsOf<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(201);
    const MRVRecordSet proposed200 =
        recordsOf<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(200);
    struct {
        std::size_t current;
        const char* description;
        const char* suggestion;
    } const cases[] = {
        {199, "IDS_ERRMSG_ADD_MULTI (part 1)", "IDS_ERRMSG_ADD_MULTI (part 2)"},
        {200, "IDS_ERRMSG_ADD_SINGLE (part 1)", "IDS_ERRMSG_ADD_SINGLE (part 2)"},
    };
    for (const auto& c : cases) {
        // Replaces the whole membership, so the rows do not add up.
        group->setMembers(recordsOf<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(c.current));
        MRVRecordError error;
        EXPECT_FALSE(group->validateMembers_error(&proposed201, &error));
        EXPECT_EQ(error.localizedDescription, c.description);
        EXPECT_EQ(error.localizedRecoverySuggestion, c.suggestion);
        // A set exactly as large as the limit is accepted, even while the group is already full,
        // because the proposed set replaces the members and is not added to them.
        EXPECT_TRUE(group->validateMembers_error(&proposed200, &error));
        EXPECT_FALSE(group->validateMembers_error(&proposed201, nullptr));
    }
    // A missing set is refused, and the missing error object must not matter.
    EXPECT_FALSE(group->validateMembers_error(nullptr, nullptr));

    auto myFaxGroup = comKorvalenNdLoomfieldScannerMRVMyFaxGroup::create();
    // The other groups have lower limits: 30 for PC-fax, tried on both sides with 30 and 31, and
    // 10 for e-mail, tried with 11.
    const auto proposed31 = recordsOf<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>(31);
    const auto proposed30 = recordsOf<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>(30);
    EXPECT_FALSE(myFaxGroup->validateMembers_error(&proposed31, nullptr));
    EXPECT_TRUE(myFaxGroup->validateMembers_error(&proposed30, nullptr));
    auto emailGroup = comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::create();
    const auto proposed11 = recordsOf<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>(11);
    EXPECT_FALSE(emailGroup->validateMembers_error(&proposed11, nullptr));
}

}  // namespace
