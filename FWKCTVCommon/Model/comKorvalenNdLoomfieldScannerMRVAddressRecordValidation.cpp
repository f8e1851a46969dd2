// Field validation of every record kind.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwctype>

#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "FWKCTVCommon/Model/MRVTextScan.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"
#include "platform/text/StringFormat.h"

using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

namespace {

// Checks single field values of a record against character sets, number ranges and an address
// rule, and builds the localized error for a refused value. The static fax and mail checks only
// answer yes or no; the instance methods on top of them pick the texts and return through
// failValidation(). Fax numbers are checked by byte, the other texts by code point. An absent
// value is refused by the field methods without filling the error, whereas the shared ASCII check
// lets it pass.
constexpr std::string_view kFaxCharacters = "0123456789*#:=-";
// The characters besides letters and digits that an address atom may hold.
constexpr std::string_view kAtomSpecials = "!#$%&'*+-/=?^_{|}~`";

// Membership of a set of ASCII characters by byte value.
struct ByteSet {
    // The cast to unsigned char keeps the index within 0 to 255 even where char is signed.
    explicit constexpr ByteSet(std::string_view members) {
        for (const char c : members) has[static_cast<unsigned char>(c)] = true;
    }
    // The range test comes first, so a code point such as U+20AC never indexes past the 256
    // entries.
    constexpr bool operator()(char32_t c) const { return c < 256 && has[c]; }
    bool has[256] = {};
};
constexpr ByteSet kFaxSet(kFaxCharacters);
constexpr ByteSet kAtomSet(kAtomSpecials);

// std::isalnum() is defined only for EOF and unsigned char values, so the range test must come
// before the cast.
bool isAlnum(char32_t c) { return c <= 255 && std::isalnum(static_cast<int>(c)) != 0; }

// A code point, not a byte: in a UTF-8 locale U+00A0 to U+00FF are printable too; in the C
// locale only 0x20 to 0x7E are.
bool isPrintableLatin1(char32_t c) {
    return c <= 255 && std::iswprint(static_cast<std::wint_t>(c)) != 0;
}

std::string badCharactersAlertMessage(const std::string& label) {
    return platform::text::formatString(mrvLocalizedString("IDS_ERRMSG_STRINGCHECK"), {label});
}

std::string badValueAlertMessage(const std::string& label) {
    return platform::text::formatString(mrvLocalizedString("IDS_ERRMSG_STRINGCHECK_RANGE"),
                                        {label});
}

// Every code point passes `allowed`; false for malformed text too.
template <class Allowed>
bool allCharacters(std::string_view text, Allowed allowed) {
    return mrvEveryCodePoint(text, allowed);
}

// One step of the address rule; false ends the scan as invalid.
struct MailScan {
    bool seenAt = false;
    std::size_t lastAt = 0;
    // Empty until the first dot: a plain 0 would make the character at index 1 look as if it
    // followed a dot.
    std::optional<std::size_t> lastDot;
    // Tells a forbidden character from a misplaced one; validateMailAddress_error() chooses its
    // text by it.
    bool invalidChar = false;

    // Needs indices that rise by one from 0, because neighbours are recognised by lastDot + 1 and
    // lastAt + 1. In "ann@.example.com" the at sign sets lastAt to 3, so the dot at index 4 is
    // refused.
    bool accept(std::size_t i, char32_t c) {
        const bool afterDot = lastDot && *lastDot + 1 == i;
        if (c == '.') {
            if (i == 0 || afterDot || (seenAt && lastAt + 1 == i)) return false;
            lastDot = i;
            return true;
        }
        if (c == '@') {
            if (i == 0 || afterDot || seenAt) return false;
            seenAt = true;
            lastAt = i;
            return true;
        }
        const bool atom = kAtomSet(c);
        if (!isAlnum(c) && !atom) {
            invalidChar = true;
            return false;
        }
        // The domain holds letters, digits, hyphens and dots only.
        return !seenAt || isAlnum(c) || c == '-';
    }
};

}  // namespace

// Every fax character is ASCII, and every byte of a multi-byte or malformed sequence is not one:
// checking the bytes gives the answer of checking the code points.
bool Record::validateFaxNumber(const Text& value) {
    // Absent gives false, but an empty text gives true, as std::all_of() holds for an empty range.
    return value && std::all_of(value->begin(), value->end(),
                                [](char c) { return kFaxSet(static_cast<unsigned char>(c)); });
}

bool Record::validateMailAddress_isIncludedInvalidChar(const Text& value,
                                                       bool* isIncludedInvalidChar) {
    // Cleared before the first return, so the caller reads a definite value on every path; only
    // malformed text or a forbidden character sets it again.
    if (isIncludedInvalidChar != nullptr) *isIncludedInvalidChar = false;
    if (!value) return false;
    const auto points = mrvCodePoints(*value);
    if (!points) {
        if (isIncludedInvalidChar != nullptr) *isIncludedInvalidChar = true;
        return false;
    }
    if (points->empty()) return true;
    MailScan scan;
    for (std::size_t i = 0; i < points->size(); ++i) {
        if (!scan.accept(i, (*points)[i])) {
            if (isIncludedInvalidChar != nullptr) *isIncludedInvalidChar = scan.invalidChar;
            return false;
        }
    }
    // accept() cannot know which character is the last, so "ann@" and "ann@example." pass every
    // step and fail here. back() is valid because empty text has already returned.
    return points->back() != '@' && points->back() != '.';
}

// Both ends are allowed: with a maxNumber() of 200, 1 and 200 pass while 0 and 201 fail, and the
// suggestion names the limits 1 and 200.
bool Record::validateNumber_error(std::int32_t number, MRVRecordError* error) const {
    if (number >= 1 && number <= maxNumber()) return true;
    return failValidation(
        error, badValueAlertMessage(numberLabel()),
        platform::text::formatString(mrvLocalizedString("IDS_ERRMSG_STRINGCHECK_RANGE_MINMAX"),
                                     {1, maxNumber()}));
}

bool Record::validateAsAsciiString_andAllowNewLine_andLabel_andError(const Text& value,
                                                                     bool allowNewLine,
                                                                     const std::string& label,
                                                                     MRVRecordError* error) {
    // Absent counts as valid here, so a caller that must refuse it has to test for it first, as
    // the generated validators below do.
    if (!value || value->empty()) return true;
    // A line feed is a control character and not printable, so it needs its own exception; a tab
    // stays refused in both modes.
    const bool ascii = allCharacters(*value, [allowNewLine](char32_t c) {
        return isPrintableLatin1(c) || (allowNewLine && c == '\n');
    });
    if (ascii) return true;
    const std::string description = badCharactersAlertMessage(label);
    std::fprintf(stderr, "error: %s\n", description.c_str());
    return failValidation(error, description,
                          mrvLocalizedString("IDS_ERRMSG_STRINGCHECK_EISUKIGOU"));
}

// Each generated method refuses an absent value before the shared check, which would accept it,
// and leaves the error untouched. Line feeds are refused, and the label is fetched from this
// record so that the message names the right field.
#define MRV_ASCII_FIELD_VALIDATOR(Operation, Label)                                              \
    bool Record::Operation(const Text& value, MRVRecordError* error) const {                     \
        return value && validateAsAsciiString_andAllowNewLine_andLabel_andError(value, false,    \
                                                                                Label(), error); \
    }
MRV_ASCII_FIELD_VALIDATOR(validateName_error, nameLabel)
MRV_ASCII_FIELD_VALIDATOR(validateShare_error, shareLabel)
MRV_ASCII_FIELD_VALIDATOR(validatePath_error, pathLabel)
MRV_ASCII_FIELD_VALIDATOR(validateUser_error, userLabel)
MRV_ASCII_FIELD_VALIDATOR(validatePassword_error, passwordLabel)
MRV_ASCII_FIELD_VALIDATOR(validateCompany_error, companyLabel)
MRV_ASCII_FIELD_VALIDATOR(validateMemo_error, memoLabel)
#undef MRV_ASCII_FIELD_VALIDATOR

bool Record::validateIndexKey_error(const Text& value, MRVRecordError*) const {
    return value.has_value();
}

bool Record::validateFaxNumber_error(const Text& value, MRVRecordError* error) const {
    if (!value) return false;
    if (validateFaxNumber(value)) return true;
    return failValidation(error, badCharactersAlertMessage(faxNumberLabel()),
                          mrvLocalizedString("IDS_ERRMSG_STRINGCHECK_FAXNUMBER"));
}

bool Record::validateMailAddress_error(const Text& value, MRVRecordError* error) const {
    if (!value) return false;
    bool invalidChar = false;
    if (validateMailAddress_isIncludedInvalidChar(value, &invalidChar)) return true;
    const std::string format = mrvLocalizedString("IDS_ERRMSG_EMAIL_FORMAT");
    // A lookup that answers with its own key counts as having no text. The format message is then
    // skipped for the general one, which also serves whenever a forbidden character was found,
    // since it names the field.
    if (!format.empty() && format != "IDS_ERRMSG_EMAIL_FORMAT" && !invalidChar) {
        return failValidation(error, format);
    }
    return failValidation(error, badCharactersAlertMessage(mailAddressLabel()),
                          mrvLocalizedString("IDS_ERRMSG_STRINGCHECK_MAIL"));
}

bool Record::validateServer_error(const Text& value, MRVRecordError* error) const {
    if (!value) return false;
    // The colon admits IPv6 literals such as "fe80::1"; an underscore, though allowed in mail
    // addresses, is refused here.
    const bool valid = allCharacters(
        *value, [](char32_t c) { return isAlnum(c) || c == '-' || c == '.' || c == ':'; });
    if (valid) return true;
    return failValidation(error, badCharactersAlertMessage(serverLabel()),
                          mrvLocalizedString("IDS_ERRMSG_STRINGCHECK_NET"));
}

bool Record::validatePort_withType_error(std::int32_t port, std::int32_t serverType,
                                         MRVRecordError* error) const {
    // Port 0 is refused, and 65535 is the largest value a 16-bit port can hold.
    if (port >= 1 && port <= 65535) return true;
    // Only type 0 gets the FTP suggestion; any other type, known or not, gets the SMB one.
    return failValidation(error, badValueAlertMessage(portLabel()),
                          mrvLocalizedString(serverType == 0 ? "IDS_ERRMSG_STRINGCHECK_RANGE_FTP"
                                                             : "IDS_ERRMSG_STRINGCHECK_RANGE_SMB"));
}
