/*
 * Holds a record with a fax number and a mail address, and registers its kind with a factory so a
 * record can be made without naming the class. Edits pass through the setters to the base's
 * storeEdit. The two archive methods mirror each other key for key, and decoding fills a blank
 * record's fields directly, past the setters. Favourite mark and index key are inherited fields,
 * yet comparison, detail text and archiving here handle them explicitly.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"

#include "FWKCTVCommon/Model/MRVDetailText.h"
#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "FWKCTVCommon/Model/MRVRecordArchiveFields.h"

using Contact = comKorvalenNdLoomfieldScannerMRVDeviceContactAddress;

namespace {

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord> make() {
    return std::make_shared<Contact>();
}

// The last entry hands over make, so whoever holds the kind can create an empty contact from it.
const MRVRecordKind kKind({"comKorvalenNdLoomfieldScannerMRVDeviceContactAddress", 0, 120, 0, false,
                           "contact.icns", "IDS_TREEITEM_DEVICE_CONTACT", false, nullptr, nullptr,
                           &make});

}  // namespace

Contact::comKorvalenNdLoomfieldScannerMRVDeviceContactAddress(MRVRecordStart start)
    : comKorvalenNdLoomfieldScannerMRVAddressRecord(start) {
    // Only an Init start gives empty strings. Any other start leaves both texts unset, which is
    // what initWithCoder wants before it fills them.
    if (start == MRVRecordStart::Init) mailAddress_ = faxNumber_ = std::string();
}

std::shared_ptr<Contact> Contact::create() { return std::make_shared<Contact>(); }

const MRVRecordKind& Contact::classKind() { return kKind; }

std::string Contact::numberLabel() const { return mrvLocalizedString("IDS_COLUMN_CONTACT_ID"); }

// None is ignored, so it can't clear the number; pass an empty string for that.
void Contact::setFaxNumber(const Text& faxNumber) {
    if (faxNumber) storeEdit(faxNumber_, faxNumber, &Contact::setFaxNumber);
}

void Contact::setMailAddress(const Text& mailAddress) {
    if (mailAddress) storeEdit(mailAddress_, mailAddress, &Contact::setMailAddress);
}

// None and the empty string count alike here. Fax 555 with mail m gives 555/m; an unset fax with
// mail m gives just m, without the slash.
Contact::Text Contact::information() const {
    const std::string fax = faxNumber_.value_or("");
    const std::string mail = mailAddress_.value_or("");
    if (!fax.empty() && !mail.empty()) return fax + "/" + mail;
    if (!fax.empty()) return fax;
    if (!mail.empty()) return mail;
    return std::nullopt;
}

// The base comparison has to come first: the cast below is unchecked and relies on it having
// turned away null and records of another class.
bool Contact::isEqualToRecord(const comKorvalenNdLoomfieldScannerMRVAddressRecord* other) const {
    if (!comKorvalenNdLoomfieldScannerMRVAddressRecord::isEqualToRecord(other)) return false;
    const auto& contact = static_cast<const Contact&>(*other);
    return faxNumber_ == contact.faxNumber_ && mailAddress_ == contact.mailAddress_ &&
           isFavorite_ == contact.isFavorite_ && indexKey_ == contact.indexKey_;
}

// The group list goes unused, as a contact's kind names no group kind. Unset texts are passed on
// as empty strings.
void Contact::createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                            const GroupList&) const {
    writeDetailText(text, [&](MRVDetailText& detail) {
        detail.fieldLine(indexKeyLabel(), indexKey_.value_or(""));
        detail.fieldLine(favoriteLabel(), favoriteString());
        detail.fieldLine(faxNumberLabel(), faxNumber_.value_or(""));
        detail.fieldLine(mailAddressLabel(), mailAddress_.value_or(""));
    });
}

Contact::Pointer Contact::copyWithZone() const {
    auto copy = create();
    copyBaseFieldsTo(*copy);
    // The copy starts with empty strings from create, and the setter skips none, so an unset
    // number in the source becomes an empty one in the copy.
    copy->setFaxNumber(faxNumber_);
    copy->setMailAddress(mailAddress_);
    return copy;
}

void Contact::encodeWithCoder(platform::archive::KeyedArchiver& coder) const {
    comKorvalenNdLoomfieldScannerMRVAddressRecord::encodeWithCoder(coder);
    coder.encodeObject_forKey(faxNumber_, "FaxNumber");
    coder.encodeObject_forKey(mailAddress_, "MailAddress");
    coder.encodeBool_forKey(isFavorite_, "IsFavorite");
    coder.encodeObject_forKey(indexKey_, "IndexKey");
}

// Decoding stops at the first field that doesn't fit and returns null, so a half-filled record
// never reaches the caller. The base fields must be read before IndexKey, or the base would have
// the last word on it.
Contact::Pointer Contact::initWithCoder(platform::archive::KeyedUnarchiver& coder) {
    auto record = std::make_shared<Contact>(MRVRecordStart::Blank);
    // The contact's own favourite and index keys replace the base ones.
    const bool fit = record->decodeBaseFields(coder) &&
                     mrvDecodeText(coder, "FaxNumber", record->faxNumber_) &&
                     mrvDecodeText(coder, "MailAddress", record->mailAddress_) &&
                     mrvDecodeText(coder, "IndexKey", record->indexKey_);
    if (!fit) return nullptr;
    record->isFavorite_ = coder.decodeBoolForKey("IsFavorite");
    return record;
}
