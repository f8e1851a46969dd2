/*
 * Holds the main window's decisions that need no window: pasteboard types, what a drag may do,
 * which group class a selection shares, search filtering and the status line. The functions keep
 * no state between calls and work on the record lists passed in. A mask has bit 1 << type set for
 * each record type it admits, so 2 stands for type 1 and 16 for type 4. Row indexes travel as a
 * property list, and mrvRecordsAtRows turns them back into records.
 */
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowRules.h"

#include <unicode/ucasemap.h>

#include <algorithm>
#include <memory>

#include "Contavel/AddBookClass/MRVRecordKeyValue.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "platform/text/StringFormat.h"
#include "platform/text/Text.h"

using platform::ui::DragOperation;

namespace {

constexpr std::int32_t kTypeFax = 1;
constexpr std::int32_t kTypeEmail = 2;
constexpr std::int32_t kTypeMyFax = 4;

bool isEmptyText(const std::optional<std::string>& text) { return !text || text->empty(); }

// Case folding of the whole text, as ICU's full folding without locale.
std::string folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(
        ucasemap_open(nullptr, U_FOLD_CASE_DEFAULT, &status), ucasemap_close);
    if (U_FAILURE(status)) return std::string(text);
    // Folding can lengthen the text: U+0390 takes two bytes and folds to three characters of two
    // bytes each, so 2 becomes 6. Three times the size covers that.
    std::string out(text.size() * 3 + 4, '\0');
    const auto length =
        ucasemap_utf8FoldCase(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                              static_cast<int32_t>(text.size()), &status);
    // After a failure the text comes back unfolded, so a search still runs but compares letters as
    // written.
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

std::optional<std::string> mrvPboardTypeOfRecordType(std::int32_t type) {
    switch (type) {
        case 0:
            return deviceContactPboardType();
        case 1:
            return deviceFaxPboardType();
        case 2:
            return deviceEmailPboardType();
        case 3:
            return deviceServerPboardType();
        case 4:
            return myFaxPboardType();
        default:
            return std::nullopt;
    }
}

// An empty list, a null record, mixed types or a type outside 0 to 4 give nullopt.
std::optional<std::string> mrvCommonPboardType(const MRVRecords& records) {
    if (records.empty() || !records.front()) return std::nullopt;
    const std::int32_t type = records.front()->type();
    for (const auto& record : records) {
        if (!record || record->type() != type) return std::nullopt;
    }
    return mrvPboardTypeOfRecordType(type);
}

platform::PlistValue mrvRowIndexesPlist(const std::vector<int>& rows) {
    platform::PlistValue::Array items;
    for (const int row : rows) items.push_back(platform::PlistValue::integer(row));
    return platform::PlistValue::array(std::move(items));
}

// One item that is not an integer rejects the whole list. An empty array gives an empty vector,
// not nullopt.
std::optional<std::vector<std::int64_t>> mrvRowIndexesFromPlist(
    const std::optional<platform::PlistValue>& value) {
    const auto* array = value ? value->asArray() : nullptr;
    if (array == nullptr) return std::nullopt;
    std::vector<std::int64_t> rows;
    for (const auto& item : *array) {
        if (item.type() != platform::PlistValue::Type::Integer) return std::nullopt;
        rows.push_back(*item.asInteger());
    }
    return rows;
}

MRVRecords mrvRecordsAtRows(const MRVRecords& list, const std::vector<std::int64_t>& rows) {
    MRVRecords records;
    for (const std::int64_t row : rows) {
        // Stops at the first row outside the list instead of skipping it: with three records, rows
        // 0, 5, 1 give just record 0.
        if (row < 0 || static_cast<std::uint64_t>(row) >= list.size()) break;
        records.push_back(list[static_cast<std::size_t>(row)]);
    }
    return records;
}

// The first record whose type is in the mask grants Copy, and later ones are not looked at. With
// mask 2, types 3 then 1 pass on the second record, unless the first is a group.
DragOperation mrvValidateTreeDrop(int mask, const MRVRecords& dragged, bool deviceDataShown) {
    if (mask == (1 << kTypeFax) && !deviceDataShown) return DragOperation::None;
    for (const auto& record : dragged) {
        if (!record) return DragOperation::None;
        const int bit = 1 << record->type();
        if ((bit & mask) != 0) return DragOperation::Copy;
        if (record->isGroup()) return DragOperation::None;
    }
    // From here no record matched the mask, and none is null or a group. What remains is a drop
    // between types 1 and 4, judged by the last record's type.
    if (dragged.empty()) return DragOperation::None;
    const auto& last = dragged.back();
    if (mask == (1 << kTypeFax) && last->type() == kTypeMyFax) return DragOperation::Copy;
    // The loop has already turned away null records, so r can be dereferenced. One missing or
    // empty fax number refuses the whole drag.
    if (mask == (1 << kTypeMyFax) && last->type() == kTypeFax && !last->isGroup() &&
        std::none_of(dragged.begin(), dragged.end(),
                     [](const auto& r) { return isEmptyText(r->faxNumber()); })) {
        return DragOperation::Copy;
    }
    return DragOperation::None;
}

// Kinds are compared by address, so each record must have the very kind object that the target
// names as its member class.
DragOperation mrvValidateGroupRowDrop(const MRVAddressRecordPointer& target,
                                      const MRVRecords& dragged) {
    const MRVRecordKind* memberClass = target ? target->memberClass() : nullptr;
    if (memberClass == nullptr || dragged.empty()) return DragOperation::None;
    for (const auto& record : dragged) {
        if (!record || &record->kind() != memberClass) return DragOperation::None;
        if (target->type() == kTypeFax && isEmptyText(record->faxNumber())) {
            return DragOperation::None;
        }
        if (target->type() == kTypeEmail && isEmptyText(record->mailAddress())) {
            return DragOperation::None;
        }
    }
    return DragOperation::Link;
}

// The records must all name the same group class. A type 0 record rules that out in either order:
// if it comes first, the next record of another type returns null; if last, the final line does.
const MRVRecordKind* mrvMembershipGroupClass(const MRVRecords& selected) {
    const MRVRecordKind* common = nullptr;
    bool sawContact = false;
    for (const auto& record : selected) {
        if (!record) return nullptr;
        if (record->type() == 0) {
            sawContact = true;
            continue;
        }
        const MRVRecordKind* groupClass = record->groupClass();
        if (groupClass == nullptr || sawContact) return nullptr;
        if (common != nullptr && common != groupClass) return nullptr;
        common = groupClass;
    }
    // Contacts join no groups.
    return sawContact ? nullptr : common;
}

// foldedPrefix must be the folded form of prefix. ASCII keeps its length when folded, so bytes can
// be compared directly; other text needs full folding, where "Straße" becomes "strasse" and
// matches "STRASS".
bool mrvHasFoldedPrefix(std::string_view value, std::string_view prefix,
                        std::string_view foldedPrefix) {
    if (isAscii(value) && isAscii(prefix)) {
        if (value.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (lowerAscii(value[i]) != lowerAscii(prefix[i])) return false;
        }
        return true;
    }
    return folded(value).starts_with(foldedPrefix);
}

// An empty search returns the list as it is, null records included; otherwise nulls are dropped.
// Keys without a getter are skipped, and if no key has one, nothing is kept.
MRVRecords mrvFilterRecords(const MRVRecords& records, const std::vector<std::string>& keys,
                            std::string_view searchText) {
    if (searchText.empty()) return records;
    std::vector<MRVRecordValueGetter> getters;
    for (const auto& key : keys) {
        if (const auto getter = mrvRecordValueGetterForKey(key)) getters.push_back(getter);
    }
    const std::string foldedText = folded(searchText);
    MRVRecords kept;
    for (const auto& record : records) {
        if (!record) continue;
        const bool matches = std::any_of(getters.begin(), getters.end(), [&](auto getter) {
            return mrvHasFoldedPrefix(getter(*record), searchText, foldedText);
        });
        if (matches) kept.push_back(record);
    }
    return kept;
}

std::string mrvStatusLine(const MRVRecords& shown, int mask, const std::string& myFaxFileName) {
    using platform::text::FormatArgument;
    const auto groups = static_cast<std::int64_t>(
        std::count_if(shown.begin(), shown.end(), [](const auto& r) { return r && r->isGroup(); }));
    // Null records count as entries: five shown with two groups give 3.
    const auto entries = static_cast<std::int64_t>(shown.size()) - groups;
    std::string line = platform::text::formatString(mrvMessageText("IDS_STATUSBAR_LINENUM"),
                                                    {FormatArgument(entries)});
    // 8 is 1 << 3, type 3 alone, and leaves out the group count; a mask with further bits still
    // shows it.
    if (mask != 8) {
        line += platform::text::formatString(mrvMessageText("IDS_STATUSBAR_LINENUM2"),
                                             {FormatArgument(groups)});
    }
    if (mask == 16) {
        line += platform::text::formatString(mrvMessageText("IDS_STATUSBAR_GADFILE"),
                                             {FormatArgument(myFaxFileName)});
    }
    return line;
}
