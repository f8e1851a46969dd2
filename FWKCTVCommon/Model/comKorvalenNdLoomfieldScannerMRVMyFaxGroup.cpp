#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"

#include "FWKCTVCommon/Model/MRVDetailText.h"
#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "FWKCTVCommon/Model/MRVMyFaxTime.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "Logger/Logger.h"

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
    : comKorvalenNdLoomfieldScannerMRVGroupRecord(start) {
    if (start == MRVRecordStart::Init) storeTimestamp(platform::text::Date::now());
}

std::shared_ptr<MyFaxGroup> MyFaxGroup::create() { return std::make_shared<MyFaxGroup>(); }

const MRVRecordKind& MyFaxGroup::classKind() { return kKind; }

void MyFaxGroup::setTimestamp(const std::optional<platform::text::Date>& time) {
    storeTimestampWithUndo(time, &MyFaxGroup::setTimestamp);
}

std::string MyFaxGroup::timestampString() const { return mrvMyFaxTimestampString(timestamp()); }

std::string MyFaxGroup::timestampStringForSorting() const {
    return mrvMyFaxTimestampStringForSorting(timestamp());
}

void MyFaxGroup::createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                               const GroupList&) const {
    if (text == nullptr) {
        MRV_LOG_ERROR("input param is invalid");
        return;
    }
    MRVDetailText detail;
    detail.headLine(nameLabel(), name().value_or(""));
    detail.lastHeadLine(timestampLabel(), timestampString());
    std::vector<std::string> entries;
    for (const Pointer& member : sortedMembersByName()) {
        entries.push_back(member->name().value_or("") + " (" + member->faxNumber().value_or("") +
                          ")");
    }
    detail.listLines(mrvLocalizedString("IDS_DETAIL_PARTICIATEMEMBER"), entries);
    detail.writeTo(*text);
}

MyFaxGroup::Pointer MyFaxGroup::copyWithZone() const {
    auto copy = create();
    copyGroupFieldsTo(*copy);
    copy->storeTimestamp(timestamp());
    return copy;
}

MyFaxGroup::Pointer MyFaxGroup::initWithCoder(platform::archive::KeyedUnarchiver& coder) {
    return decodeGroupAs<MyFaxGroup>(coder);
}
