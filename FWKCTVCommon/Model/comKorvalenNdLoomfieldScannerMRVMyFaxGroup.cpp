/*
 * Adds to the general group what the PC-fax file needs: its kind, its own detail lines and a copy
 * that keeps the time. Members, undo and number lists are handled by the group base. The copy has
 * the numbers but no members; linking it to the copied recipients is a later step of the data set.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"

#include "FWKCTVCommon/Model/MRVDetailText.h"
#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"

using MyFaxGroup = comKorvalenNdLoomfieldScannerMRVMyFaxGroup;

namespace {

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord> make() {
    return std::make_shared<MyFaxGroup>();
}

const MRVRecordKind kKind({"comKorvalenNdLoomfieldScannerMRVMyFaxGroup", 4, 500, 30, true,
                           "phonebook", "IDS_TREEITEM_MY_FAX", true, nullptr,
                           &comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind, &make});

}  // namespace

MyFaxGroup::comKorvalenNdLoomfieldScannerMRVMyFaxGroup(MRVRecordStart start)
    : MRVMyFaxKind(start) {}

std::shared_ptr<MyFaxGroup> MyFaxGroup::create() { return std::make_shared<MyFaxGroup>(); }

const MRVRecordKind& MyFaxGroup::classKind() { return kKind; }

void MyFaxGroup::createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                               const GroupList&) const {
    writeDetailText(text, [&](MRVDetailText& detail) {
        std::vector<std::string> entries;
        // Unlike in the device groups, the entry has no number: name "Ann" with fax number "0312"
        // gives "Ann (0312)".
        for (const Pointer& member : sortedMembersByName()) {
            entries.push_back(member->name().value_or("") + " (" +
                              member->faxNumber().value_or("") + ")");
        }
        detail.listLines(mrvLocalizedString("IDS_DETAIL_PARTICIATEMEMBER"), entries);
    });
}

MyFaxGroup::Pointer MyFaxGroup::copyWithZone() const {
    auto copy = create();
    copyGroupFieldsTo(*copy);
    copy->storeTimestamp(timestamp());
    return copy;
}

MyFaxGroup::Pointer MyFaxGroup::initWithCoder(platform::archive::KeyedUnarchiver& coder) {
    // Gives null if the base fields, the members or their numbers do not fit.
    return decodeGroupAs<MyFaxGroup>(coder);
}
