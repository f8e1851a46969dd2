/*
 * Models an address book entry whose one field of its own is a mail address. Its kind and the
 * e-mail group's kind refer to each other through functions. Edits go through setMailAddress to
 * the base's storeEdit, whereas decoding starts from a blank record and writes the field directly.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"

#include "FWKCTVCommon/Model/MRVDetailText.h"
#include "FWKCTVCommon/Model/MRVRecordArchiveFields.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"

using EmailAddress = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress;

namespace {

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord> make() {
    return std::make_shared<EmailAddress>();
}

// The group kind is given as a function, not as an object. The group's file points back here in
// the same way, and C++ sets no order for initialising such objects across source files, so
// reading the other kind at this point could find it unbuilt.
const MRVRecordKind kKind({"comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress", 2, 100, 0, false,
                           "e-mail", "IDS_TREEITEM_DEVICE_MAIL", false,
                           &comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind, nullptr,
                           &make});

}  // namespace

EmailAddress::comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress(MRVRecordStart start)
    : comKorvalenNdLoomfieldScannerMRVAddressRecord(start) {
    // A blank start leaves the address unset for initWithCoder to fill.
    if (start == MRVRecordStart::Init) mailAddress_ = std::string();
}

std::shared_ptr<EmailAddress> EmailAddress::create() { return std::make_shared<EmailAddress>(); }

const MRVRecordKind& EmailAddress::classKind() { return kKind; }

// None leaves the address as it is; an empty string replaces it.
void EmailAddress::setMailAddress(const Text& mailAddress) {
    if (mailAddress) storeEdit(mailAddress_, mailAddress, &EmailAddress::setMailAddress);
}

bool EmailAddress::isEqualToRecord(
    const comKorvalenNdLoomfieldScannerMRVAddressRecord* other) const {
    // The && keeps the unchecked cast from running until the base comparison has passed.
    return comKorvalenNdLoomfieldScannerMRVAddressRecord::isEqualToRecord(other) &&
           mailAddress_ == static_cast<const EmailAddress&>(*other).mailAddress_;
}

void EmailAddress::createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                                 const GroupList& groups) const {
    writeDetailText(text, [&](MRVDetailText& detail) {
        detail.fieldLine(mailAddressLabel(), mailAddress_.value_or(""));
        detail.groupList(groups, true);
    });
}

EmailAddress::Pointer EmailAddress::copyWithZone() const {
    auto copy = create();
    copyBaseFieldsTo(*copy);
    // With none in the source the setter does nothing, and the copy keeps the empty string that
    // create gave it.
    copy->setMailAddress(mailAddress_);
    return copy;
}

void EmailAddress::encodeWithCoder(platform::archive::KeyedArchiver& coder) const {
    comKorvalenNdLoomfieldScannerMRVAddressRecord::encodeWithCoder(coder);
    coder.encodeObject_forKey(mailAddress_, "MailAddress");
}

EmailAddress::Pointer EmailAddress::initWithCoder(platform::archive::KeyedUnarchiver& coder) {
    auto record = std::make_shared<EmailAddress>(MRVRecordStart::Blank);
    // Base fields come first, and a failure there skips the address. Either failure yields null
    // instead of a partly read record.
    if (!record->decodeBaseFields(coder) ||
        !mrvDecodeText(coder, "MailAddress", record->mailAddress_)) {
        return nullptr;
    }
    return record;
}
