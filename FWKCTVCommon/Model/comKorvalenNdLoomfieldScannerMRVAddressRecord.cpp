/*
 * Carries out the edits, change counting, comparison, copying and fixed-size exchange that record
 * kinds share. A setter drops an equal value, registers the call that restores the old one, stores
 * the new one and ends in bookkeep, which stamps, counts and tells the delegate. A number change
 * also warns the delegate beforehand. Without a delegate the setters only store, which copying
 * relies on to fill a new record without undo or counting.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdio>

#include "FWKCTVCommon/Model/MRVDetailText.h"
#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "Logger/Logger.h"
#include "platform/text/StringFormat.h"
#include "platform/text/Text.h"

using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

namespace {

std::shared_ptr<Record> makeBase() { return std::make_shared<Record>(); }

// Type -1 and null keys mark a record of no concrete kind: typeIcon and typeString answer none
// without a lookup.
const MRVRecordKind kBaseKind({"comKorvalenNdLoomfieldScannerMRVAddressRecord", -1, 0, 0, false,
                               nullptr, nullptr, false, nullptr, nullptr, &makeBase});

MRVComparisonResult compareNumbers(std::int32_t a, std::int32_t b) {
    if (a < b) return MRVComparisonResult::OrderedAscending;
    if (a > b) return MRVComparisonResult::OrderedDescending;
    return MRVComparisonResult::OrderedSame;
}

}  // namespace

// Only the two texts differ between the starts: empty for Init, absent for Blank.
Record::comKorvalenNdLoomfieldScannerMRVAddressRecord(MRVRecordStart start) {
    if (start == MRVRecordStart::Init) {
        name_ = std::string();
        indexKey_ = std::string();
    }
}

Record::~comKorvalenNdLoomfieldScannerMRVAddressRecord() { delegate_ = nullptr; }

std::shared_ptr<Record> Record::create() { return makeBase(); }

const MRVRecordKind& Record::classKind() { return kBaseKind; }

std::optional<platform::BundleImage> Record::groupIcon() const {
    return isGroup() ? MRVRecordKind::groupIcon() : std::nullopt;
}

std::string Record::groupString() const {
    return isGroup() ? MRVRecordKind::groupString() : std::string();
}

void Record::setNumber(std::int32_t number) {
    if (number == number_) return;
    if (delegate_ != nullptr) {
        // The delegate is called while number() still answers the old value, so the document can
        // free the new number before this record takes it.
        delegate_->recordWillChangeNumber_number(*this, number);
        registerUndoCall(&Record::setNumber, number_);
    }
    number_ = number;
    // Dropped before didChange, so a delegate that reads numberString() in its callback gets the
    // new text.
    numberString_.reset();
    didChange();
}

void Record::setName(const Text& name) {
    if (name) storeEdit(name_, name, &Record::setName);
}

void Record::setIndexKey(const Text& indexKey) {
    if (indexKey) storeEdit(indexKey_, indexKey, &Record::setIndexKey);
}

void Record::setFavorite(bool favorite) { storeEdit(isFavorite_, favorite, &Record::setFavorite); }

std::string Record::numberString() const {
    // The width pads but never cuts: 7 gives "007" and 1234 gives "1234".
    if (!numberString_) numberString_ = platform::text::formatString("%03d", {number_});
    return *numberString_;
}

std::string Record::favoriteString() const {
    return mrvLocalizedString(isFavorite_ ? "IDYES" : "IDNO");
}

std::string Record::numberLabel() const { return mrvLocalizedString("IDS_COLUMN_ADDRESS_ID"); }
std::string Record::nameLabel() const { return mrvLocalizedString("IDS_COLUMN_NAME"); }
std::string Record::favoriteLabel() const { return mrvLocalizedString("IDS_COLUMN_FAVOURITE"); }
std::string Record::indexKeyLabel() const { return mrvLocalizedString("IDS_COLUMN_INDEXKEY"); }
std::string Record::timestampLabel() const { return mrvLocalizedString("IDS_COLUMN_REFIXDATE"); }
std::string Record::faxNumberLabel() const { return mrvLocalizedString("IDS_COLUMN_FAXPHONENO"); }
std::string Record::mailAddressLabel() const {
    return mrvLocalizedString("IDS_COLUMN_MAILADDRESS");
}
std::string Record::serverTypeLabel() const { return mrvLocalizedString("IDS_COLUMN_PROTOCOL"); }
std::string Record::serverLabel() const { return mrvLocalizedString("IDS_COLUMN_SERVERADDRESS"); }
std::string Record::shareLabel() const { return mrvLocalizedString("IDS_COLUMN_SMBSHARENAME"); }
std::string Record::pathLabel() const { return mrvLocalizedString("IDS_COLUMN_SAVELOCATION"); }
std::string Record::userLabel() const { return mrvLocalizedString("IDS_COLUMN_USERNAME"); }
std::string Record::passwordLabel() const { return mrvLocalizedString("IDS_COLUMN_PASSWD"); }
std::string Record::portLabel() const { return mrvLocalizedString("IDS_COLUMN_PORTNO"); }
std::string Record::companyLabel() const { return mrvLocalizedString("IDS_COLUMN_COMPANY"); }
std::string Record::memoLabel() const { return mrvLocalizedString("IDS_COLUMN_MEMO"); }

void Record::bookkeep(void (MRVRecordDelegate::*tell)(Record&)) {
    // Records outside a document are neither counted nor stamped.
    if (delegate_ == nullptr) return;
    platform::ui::UndoManager* undo = delegate_->undoManagerRecord();
    // Undo runs the same setters again, so both directions arrive here: an edit takes the count
    // from 0 to 1 and its undo takes it back to 0. A redo counts up like an edit. If
    // setChangeCount(0) came between edit and undo, the count ends at -1, so it is not always
    // positive after a change.
    if (undo == nullptr || !undo->isUndoing()) {
        setTimestamp(platform::text::Date::now());
        ++changeCount_;
    } else {
        --changeCount_;
    }
    (delegate_->*tell)(*this);
}

void Record::didChange() { bookkeep(&MRVRecordDelegate::recordDidChange); }

void Record::didChangeMembership() { bookkeep(&MRVRecordDelegate::addressRecordChangedMembership); }

// An absent name differs from an empty one here, while compareByName orders the two as equal.
bool Record::isEqualToRecord(const Record* other) const {
    return other != nullptr && isSameClass(*other) && number_ == other->number_ &&
           name_ == other->name_;
}

MRVComparisonResult Record::compareByNumber(const Record& other) const {
    return compareNumbers(number_, other.number_);
}

MRVComparisonResult Record::compareByName(const Record& other) const {
    const int order =
        platform::text::caseInsensitiveCompare(name_.value_or(""), other.name_.value_or(""));
    if (order < 0) return MRVComparisonResult::OrderedAscending;
    if (order > 0) return MRVComparisonResult::OrderedDescending;
    return compareByNumber(other);
}

void Record::createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                           const GroupList&) const {
    if (text == nullptr) MRV_LOG_ERROR("input param is invalid");
}

void Record::writeDetailText(platform::text::StyledText* text,
                             const std::function<void(MRVDetailText&)>& body) const {
    if (text == nullptr) {
        MRV_LOG_ERROR("input param is invalid");
        return;
    }
    // The text is built apart and reaches the target only in the last call, so an exception thrown
    // by `body` leaves the old content in place.
    MRVDetailText detail;
    writeDetailHead(detail);
    body(detail);
    detail.writeTo(*text);
}

void Record::writeDetailHead(MRVDetailText& detail) const {
    detail.headLine(numberLabel(), numberString());
    detail.lastHeadLine(nameLabel(), name_.value_or(""));
}

// Expects a copy without a delegate; with one, these calls would register undo, count changes and
// ask the document to free the number. An absent name or index key is skipped by its setter, so
// the copy keeps what its init gave it.
void Record::copyBaseFieldsTo(Record& copy) const {
    copy.setNumber(number_);
    copy.setName(name_);
    copy.setIndexKey(indexKey_);
    copy.setFavorite(isFavorite_);
}

// kind() is virtual, so the copy gets the record's own class, but only the base fields are filled
// here; a kind with more fields has to copy them itself.
Record::Pointer Record::copyWithZone() const {
    Pointer copy = kind().make();
    copyBaseFieldsTo(*copy);
    return copy;
}

std::string Record::description() const {
    char identity[32];
    std::snprintf(identity, sizeof identity, "%p", static_cast<const void*>(this));
    char document[32];
    std::snprintf(document, sizeof document, "%p", static_cast<const void*>(delegate_));
    return platform::text::formatString(
        "<%@: %@ %@, number: %d document: %@ changeCount: %d>",
        {kind().className(), identity, name_.value_or("(null)"), number_,
         delegate_ != nullptr ? std::string(document) : std::string("(null)"), changeCount_});
}

// The loop below stops only at a zero unit, so `name` must be terminated. A null name, or a failed
// conversion, leaves the record's name absent.
Record::Pointer Record::initWithLSTK_Id_name(std::uint16_t number, const char16_t* name) {
    auto record = std::make_shared<Record>(MRVRecordStart::Blank);
    record->number_ = number;
    if (name == nullptr) return record;
    std::int32_t units = 0;
    while (name[units] != 0) ++units;
    // One UTF-16 unit needs at most 3 UTF-8 bytes, and a surrogate pair 4 for its two units; the
    // extra byte is for the terminator. A name of 32 units gets 97 bytes, cut to the real length
    // afterwards.
    std::string utf8(static_cast<std::size_t>(units) * 3 + 1, '\0');
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(utf8.data(), static_cast<std::int32_t>(utf8.size()), &length,
                       reinterpret_cast<const UChar*>(name), units, 0xFFFD, nullptr, &status);
    if (U_SUCCESS(status)) {
        utf8.resize(static_cast<std::size_t>(length));
        record->name_ = std::move(utf8);
    }
    return record;
}

void Record::writeToLSTK_Id_name(std::uint16_t* number, char16_t name[33]) const {
    if (number != nullptr) *number = static_cast<std::uint16_t>(number_);
    if (name == nullptr) return;
    const std::string& text = name_.value_or("");
    UChar buffer[33] = {};
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    // On overflow `length` still reports the units the whole name needs, which is how the cut
    // below is noticed; any other failure writes an empty name.
    u_strFromUTF8WithSub(buffer, 33, &length, text.data(), static_cast<std::int32_t>(text.size()),
                         0xFFFD, nullptr, &status);
    // A longer name is cut to 32 units, as the fixed record holds, never inside a pair.
    std::int32_t kept = std::min<std::int32_t>(
        U_SUCCESS(status) || status == U_BUFFER_OVERFLOW_ERROR ? length : 0, 32);
    // With 31 letters and an emoji, length is 33 and kept starts at 32; buffer[31] is then the
    // first half of the pair, so kept drops to 31.
    if (kept < length && kept > 0 && U16_IS_LEAD(buffer[kept - 1])) --kept;
    for (std::int32_t i = 0; i < kept; ++i) name[i] = static_cast<char16_t>(buffer[i]);
    name[kept] = 0;
}
