// Pasteboard types, paste conversion between the device fax and PC-fax lists, and the adding of
// pasted records with new numbers and copy names.
#include <algorithm>
#include <utility>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "Contavel/AddBookClass/comKorvalenNdLoomfieldScannerMRVDataController.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "FWKCTVCommon/Model/MRVRecordArchive.h"
#include "Logger/Logger.h"
#include "platform/text/StringFormat.h"
#include "platform/ui/pasteboard/Pasteboard.h"
#include "platform/ui/window/CurrentEvent.h"

using Controller = comKorvalenNdLoomfieldScannerMRVDataController;
using GroupPointer = std::shared_ptr<comKorvalenNdLoomfieldScannerMRVGroupRecord>;
using platform::text::Date;

namespace {

// Names of PC-fax records are held to the device's 32 bytes.
constexpr std::uint64_t kMaxNameBytes = 32;

// Makes a new record and leaves the source as it was. Number, name and fax number carry over;
// unlike the opposite conversion, the favorite mark and index key do not. The copied number may
// already be taken in the target pool until the record is renumbered.
Controller::Pointer deviceFaxFromMyFax(const Controller::Record& pcFax) {
    auto fax = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
    fax->setNumber(pcFax.number());
    fax->setName(pcFax.name());
    fax->setFaxNumber(pcFax.faxNumber());
    fax->setTimestamp(Date::now());
    return fax;
}

Controller::Pointer myFaxFromDeviceFax(const Controller::Record& deviceFax) {
    auto pcFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create();
    pcFax->setNumber(deviceFax.number());
    pcFax->setName(deviceFax.name());
    pcFax->setFavorite(deviceFax.isFavorite());
    pcFax->setIndexKey(deviceFax.indexKey());
    pcFax->setFaxNumber(deviceFax.faxNumber());
    pcFax->setTimestamp(Date::now());
    return pcFax;
}

// What a record of `kind` becomes in the target list: itself, a converted record, or nothing
// (a group that has no counterpart there).
std::optional<Controller::Pointer> convertForTarget(const Controller::Pointer& record, int target) {
    // Two scales meet here: kind is the record's type, target is a list mask, and the mask is 1
    // shifted left by the type. So type 4 belongs to mask 16, the PC-fax list, and type 1 to mask
    // 2, the device fax list.
    const std::int32_t kind = record->type();
    if (kind == 4 && target == kMRVAddressTypeFax) {
        // No value tells the caller to drop the record, as opposed to handing back a null one.
        if (record->isGroup()) return std::nullopt;
        return deviceFaxFromMyFax(*record);
    }
    if (kind == 1 && target == kMRVAddressTypeMyFax) {
        if (record->isGroup()) return std::nullopt;
        return myFaxFromDeviceFax(*record);
    }
    // Other combinations pass through as the same object. The paste code depends on that identity
    // to find the groups that stayed.
    return record;
}

}  // namespace

// A fax list and the PC-fax list take each other's records, but only when the mask is exactly that
// one list. So 2 and 16 both give the device fax and PC-fax types, while 15 gives device fax,
// e-mail and server without PC-fax. Contacts alone (1) give an empty list, not an absent one.
std::optional<std::vector<std::string>> Controller::pboardTypesForAddressTypes(int mask) const {
    if (mask == 0) return std::nullopt;
    std::vector<std::string> types;
    if ((mask & kMRVAddressTypeFax) || mask == kMRVAddressTypeMyFax) {
        types.push_back(deviceFaxPboardType());
    }
    if (mask & kMRVAddressTypeEmail) types.push_back(deviceEmailPboardType());
    if (mask & kMRVAddressTypeServer) types.push_back(deviceServerPboardType());
    if ((mask & kMRVAddressTypeMyFax) || mask == kMRVAddressTypeFax) {
        types.push_back(myFaxPboardType());
    }
    return types;
}

bool Controller::pasteboardOffers(int mask) const {
    const auto types = pboardTypesForAddressTypes(mask);
    // Without types there is nothing to ask for, so the answer is no before the pasteboard is
    // touched.
    if (!types || types->empty()) return false;
    const platform::ui::Pasteboard& board =
        pasteboard_ != nullptr ? *pasteboard_ : platform::ui::Pasteboard::generalPasteboard();
    return board.availableTypeFromArray(*types).has_value();
}

// While device data shows, a matching type on the pasteboard is enough. Otherwise contact and
// device fax lists refuse, and so does any list when the pasteboard offers a device type.
bool Controller::getValidatePasteRecords(int mask) const {
    if (isDeviceDataShowing_) return pasteboardOffers(mask);
    if (mask == kMRVAddressTypeContact || mask == kMRVAddressTypeFax) return false;
    // Mask 15 covers the device fax, e-mail and server types. For the PC-fax list, whose own types
    // include device fax, this leaves only a pasteboard with PC-fax records and none of those
    // three.
    if (pasteboardOffers(kMRVAddressTypeAllDevice)) return false;
    return pasteboardOffers(mask);
}

// Does not look at which data is showing. Since mask 16 also accepts the device fax type, device
// fax records on the pasteboard give true here.
bool Controller::validatePasteRecordsPCFaxSelected() const {
    return pasteboardOffers(kMRVAddressTypeMyFax);
}

// The mask must be exactly one list; a combined mask or the contact list gives null. While device
// data is not showing, only the PC-fax list can make records.
const MRVRecordKind* Controller::recClassData(int mask) const {
    if (!isDeviceDataShowing_ && mask != kMRVAddressTypeMyFax) return nullptr;
    // Reads the modifier keys of the current event, so the call has to come while the menu or key
    // event is being handled. Servers have no group class and ignore Shift.
    const bool group =
        (platform::ui::currentEventModifierFlags() & platform::ui::kShiftKeyMask) != 0;
    switch (mask) {
        case kMRVAddressTypeFax:
            return group ? &comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind()
                         : &comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::classKind();
        case kMRVAddressTypeEmail:
            return group ? &comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind()
                         : &comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind();
        case kMRVAddressTypeServer:
            return &comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::classKind();
        case kMRVAddressTypeMyFax:
            return group ? &comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind()
                         : &comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind();
        default:
            return nullptr;
    }
}

// Works in two passes: the first detaches group members and converts records, the second links the
// surviving groups to records of the current data. Nothing is added to a pool here; that is left
// to getRecordsFromArray_renumber_rename.
std::optional<std::vector<Controller::Pointer>> Controller::pasteRecordsFromArchive_drop_andType(
    std::optional<std::span<const std::uint8_t>> data, int drop, int type) {
    if (!data) return std::nullopt;
    auto pasted = mrvUnarchiveRecordList(*data);
    if (!pasted) return std::nullopt;
    // A nonzero drop is the target list's mask and wins over type, which serves for a paste.
    const int target = drop != 0 ? drop : type;
    std::vector<Pointer> records;
    // Each pasted group's members as the equal records of the current data; the set belongs to
    // the group itself, so a group dropped by the conversion takes its set along.
    std::vector<std::pair<GroupPointer, MRVRecordSet>> relinks;
    for (const Pointer& record : *pasted) {
        if (!record) continue;
        if (auto group =
                std::dynamic_pointer_cast<comKorvalenNdLoomfieldScannerMRVGroupRecord>(record);
            group && !group->members().empty()) {
            // The members came out of the archive and are not pool records, so their counterparts
            // are looked up while the old set is still there. Only then is the group emptied.
            relinks.emplace_back(group, equalRecordsInSet(group->members()));
            group->setMembers(MRVRecordSet{});
        }
        record->setTimestamp(Date::now());
        if (auto kept = convertForTarget(record, target)) records.push_back(std::move(*kept));
    }
    for (const auto& relink : relinks) {
        const GroupPointer& group = relink.first;
        // Compares pointers, not contents: a kept group went through the conversion as the same
        // object, while a dropped one is not in the list.
        const bool stays = std::any_of(records.begin(), records.end(),
                                       [&group](const Pointer& r) { return r == group; });
        if (stays) group->setMembers(relink.second);
    }
    return records;
}

// Exactly maxMembers is still allowed. Null entries and plain addresses fail the cast and pass,
// and so does an empty list.
bool Controller::groupsWithinMemberLimits(const std::vector<Pointer>& records) const {
    return std::all_of(records.begin(), records.end(), [](const Pointer& record) {
        const auto group =
            std::dynamic_pointer_cast<comKorvalenNdLoomfieldScannerMRVGroupRecord>(record);
        return !group || group->members().size() <= group->maxMembers();
    });
}

// Tries names until one is free in the pool of the record's class. With these texts "Ann" becomes
// "Copy of Ann"; if that is taken, the next round tries "Copy (1) of Ann", then "Copy (2) of Ann".
// A record without a name is treated as having an empty one.
std::string Controller::copyNameFor(const Record& record) {
    const std::string name = record.name().value_or("");
    const std::string copy1 = mrvLocalizedString("IDS_LISTVIEW_COPY1", "Copy of %@");
    const std::string copy2 = mrvLocalizedString("IDS_LISTVIEW_COPY2", "Copy (%d) of %@");
    std::string candidate = platform::text::formatString(copy1, {name});
    // The counter makes every candidate new; a table text that lets the cut drop the counter
    // still ends once every record of the pool has been tried.
    const std::size_t tries = recordPoolOfClass(record.kind()).size() + 1;
    for (std::size_t counter = 1;; ++counter) {
        // Cut before the lookup, because the shortened name is the one that gets stored and has to
        // be unique. In "Copy (1) of " the prefix takes 12 bytes, leaving 20 for the name; as the
        // counter stands in front, cutting the end does not remove it.
        auto cut = comKorvalenNdLoomfieldScannerMRVStringUtility::
            stringByLimitString_numberOfUtf8ByteMaxLength(candidate, kMaxNameBytes);
        // A name that cannot be cut is logged and replaced by an empty one, so the paste goes on.
        if (!cut) {
            MRV_LOG_ERROR("name is invalid: " + name);
            cut = std::string();
        }
        if (!recordOfClass_name(record.kind(), *cut) || counter > tries) return *cut;
        candidate = platform::text::formatString(copy2, {static_cast<int>(counter), name});
    }
}

// Handles the records one at a time, because a record must be in its pool before the next is
// numbered or named. With 1 and 2 in use and lowest-first numbering, two pasted records get 3 and
// 4; appending them together at the end would give both 3.
void Controller::getRecordsFromArray_renumber_rename(const std::vector<Pointer>& records,
                                                     bool renumber, bool rename) {
    for (const Pointer& record : records) {
        if (!record) continue;
        if (renumber) {
            // A nonzero change count is what isDeviceDataChanged and isMyFaxDataChanged look for,
            // so pasted records mark the data as changed.
            record->setChangeCount(1);
            // Gives 0 when the pool has no free number, so capacity should be checked first with
            // canAddRecords_ofClass.
            record->setNumber(allocateNewNumber(*record));
        }
        if (rename && record->type() == 4) {
            // Runs before the append, so the record's own name is not in the pool to be found as
            // taken.
            record->setName(copyNameFor(*record));
            record->setTimestamp(Date::now());
        }
        recordPoolOfClass(record->kind()).append(record);
    }
}
