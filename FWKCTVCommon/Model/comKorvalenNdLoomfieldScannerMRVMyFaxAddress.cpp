/*
 * Implements one recipient of the PC-fax address file: editing, detail text, copying and
 * archiving. Edits pass through setters that hand the new value to storeEdit, while the decoder
 * fills the fields directly. A record starts either with empty texts, ready for editing, or blank,
 * for the decoder to fill. Copy, encoder and decoder each list the fields by hand, so a new field
 * belongs in all three.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"

#include "FWKCTVCommon/Model/MRVDetailText.h"
#include "FWKCTVCommon/Model/MRVRecordArchiveFields.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"

using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;

namespace {

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord> make() {
    return std::make_shared<MyFax>();
}

// The group kind is passed as a function, because the two kinds refer to each other and C++ does
// not fix which file's objects are initialised first.
const MRVRecordKind kKind({"comKorvalenNdLoomfieldScannerMRVMyFaxAddress", 4, 500, 0, false,
                           "phonebook", "IDS_TREEITEM_MY_FAX", true,
                           &comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind, nullptr, &make});

}  // namespace

MyFax::comKorvalenNdLoomfieldScannerMRVMyFaxAddress(MRVRecordStart start) : MRVMyFaxKind(start) {
    if (start == MRVRecordStart::Init) faxNumber_ = company_ = memo_ = std::string();
}

std::shared_ptr<MyFax> MyFax::create() { return std::make_shared<MyFax>(); }

const MRVRecordKind& MyFax::classKind() { return kKind; }

void MyFax::setFaxNumber(const Text& faxNumber) {
    // An absent text leaves the old value in place; clearing the field takes an empty string.
    if (faxNumber) storeEdit(faxNumber_, faxNumber, &MyFax::setFaxNumber);
}

void MyFax::setCompany(const Text& company) {
    if (company) storeEdit(company_, company, &MyFax::setCompany);
}

void MyFax::setMemo(const Text& memo) {
    if (memo) storeEdit(memo_, memo, &MyFax::setMemo);
}

void MyFax::createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                          const GroupList& groups) const {
    writeDetailText(text, [&](MRVDetailText& detail) {
        detail.fieldLine(faxNumberLabel(), faxNumber_.value_or(""));
        detail.fieldLine(companyLabel(), company_.value_or(""));
        detail.fieldLine(memoLabel(), memo_.value_or(""));
        detail.groupList(groups, false);
    });
}

MyFax::Pointer MyFax::copyWithZone() const {
    auto copy = create();
    copyBaseFieldsTo(*copy);
    // create() starts with empty texts and the setters ignore absent ones, so a text absent in the
    // source is empty in the copy.
    copy->setFaxNumber(faxNumber_);
    copy->setCompany(company_);
    copy->setMemo(memo_);
    copy->commMode_ = commMode_;
    // Stored after the setters, so the source's time is what remains, whatever they do to it.
    copy->storeTimestamp(timestamp());
    return copy;
}

void MyFax::encodeWithCoder(platform::archive::KeyedArchiver& coder) const {
    comKorvalenNdLoomfieldScannerMRVAddressRecord::encodeWithCoder(coder);
    coder.encodeObject_forKey(faxNumber_, "FaxNumber");
    coder.encodeObject_forKey(company_, "Company");
    coder.encodeObject_forKey(memo_, "Memo");
    coder.encodeInt_forKey(commMode_, "CommMode");
    coder.encodeBool_forKey(isFavorite_, "IsFavorite");
    coder.encodeObject_forKey(indexKey_, "IndexKey");
    if (timestamp()) coder.encodeDate_forKey(timestamp()->toPlistDate(), "Timestamp");
}

MyFax::Pointer MyFax::initWithCoder(platform::archive::KeyedUnarchiver& coder) {
    auto record = std::make_shared<MyFax>(MRVRecordStart::Blank);
    std::optional<platform::text::Date> time;
    // The PC-fax address's own favourite and index keys replace the base ones.
    const bool fit = record->decodeBaseFields(coder) &&
                     mrvDecodeText(coder, "FaxNumber", record->faxNumber_) &&
                     mrvDecodeText(coder, "Company", record->company_) &&
                     mrvDecodeText(coder, "Memo", record->memo_) &&
                     mrvDecodeText(coder, "IndexKey", record->indexKey_) &&
                     mrvDecodeDate(coder, "Timestamp", time);
    // The chain above stops at the first unfit field, and the partly filled record is discarded.
    if (!fit) return nullptr;
    record->commMode_ = coder.decodeInt32ForKey("CommMode");
    record->isFavorite_ = coder.decodeBoolForKey("IsFavorite");
    record->storeTimestamp(time);
    return record;
}
