/*
 * Models a fax entry made of a number and a flag byte on top of the base record. The number is
 * edited through storeEdit, while the flag is set directly. Equality, copying and archiving all
 * take in both, so a new field that matters to equality needs adding in each of those methods.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"

#include "FWKCTVCommon/Model/MRVDetailText.h"
#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "FWKCTVCommon/Model/MRVRecordArchiveFields.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"

using FaxAddress = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;

namespace {

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord> make() {
    return std::make_shared<FaxAddress>();
}

// Refers to the group kind by function, so this object doesn't depend on the group file's statics
// being initialised before it.
const MRVRecordKind kKind({"comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress", 1, 200, 0, false,
                           "fax", "IDS_TREEITEM_DEVICE_FAX", false,
                           &comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind, nullptr,
                           &make});

}  // namespace

FaxAddress::comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress(MRVRecordStart start)
    : comKorvalenNdLoomfieldScannerMRVAddressRecord(start) {
    // Only new records get an empty number; a blank one stays unset until it is decoded.
    if (start == MRVRecordStart::Init) faxNumber_ = std::string();
}

std::shared_ptr<FaxAddress> FaxAddress::create() { return std::make_shared<FaxAddress>(); }

const MRVRecordKind& FaxAddress::classKind() { return kKind; }

std::string FaxAddress::numberLabel() const {
    return mrvLocalizedString("IDS_COLUMN_SPEED_DIAL_ID2");
}

// None is dropped without an edit, so clearing the number takes an empty string.
void FaxAddress::setFaxNumber(const Text& faxNumber) {
    if (faxNumber) storeEdit(faxNumber_, faxNumber, &FaxAddress::setFaxNumber);
}

bool FaxAddress::isEqualToRecord(const comKorvalenNdLoomfieldScannerMRVAddressRecord* other) const {
    if (!comKorvalenNdLoomfieldScannerMRVAddressRecord::isEqualToRecord(other)) return false;
    const auto& fax = static_cast<const FaxAddress&>(*other);
    // The cast above is sound only after the base comparison has matched the classes. An unset
    // number differs from an empty one here.
    return faxNumber_ == fax.faxNumber_ && flag_ == fax.flag_;
}

void FaxAddress::createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                               const GroupList& groups) const {
    writeDetailText(text, [&](MRVDetailText& detail) {
        detail.fieldLine(faxNumberLabel(), faxNumber_.value_or(""));
        detail.groupList(groups, true);
    });
}

FaxAddress::Pointer FaxAddress::copyWithZone() const {
    auto copy = create();
    copyBaseFieldsTo(*copy);
    copy->setFaxNumber(faxNumber_);
    // Needed for equality: without it, a copy of a record with a non-zero flag would differ from
    // its source.
    copy->setFlag(flag_);
    return copy;
}

void FaxAddress::encodeWithCoder(platform::archive::KeyedArchiver& coder) const {
    comKorvalenNdLoomfieldScannerMRVAddressRecord::encodeWithCoder(coder);
    coder.encodeObject_forKey(faxNumber_, "FaxNumber");
    // The archive keeps the flag as a yes or no. Zero is stored as false and anything else as
    // true, so a flag of 4 is read back as 1.
    coder.encodeBool_forKey(flag_ != 0, "Flag");
}

FaxAddress::Pointer FaxAddress::initWithCoder(platform::archive::KeyedUnarchiver& coder) {
    auto record = std::make_shared<FaxAddress>(MRVRecordStart::Blank);
    if (!record->decodeBaseFields(coder) || !mrvDecodeText(coder, "FaxNumber", record->faxNumber_))
        return nullptr;
    // Reached only once the base fields and the number have decoded, and written straight to the
    // field like them.
    record->flag_ = coder.decodeBoolForKey("Flag") ? 1 : 0;
    return record;
}
