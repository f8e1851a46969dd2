// What a window of the address document is told by it: which records changed, what to select
// and show next, and that the device changed. The document tells each of its window
// controllers that is one, in the order of its windows; beyond the platform window a sheet
// goes on, this is all it knows of them. Masks have bit (1 << type) set for each record kind
// they cover.
#pragma once

#include <optional>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

class MRVAddressDocumentView {
public:
    using Pointer = MRVAddressRecordPointer;
    using Records = std::vector<Pointer>;

    virtual ~MRVAddressDocumentView() = default;

    // Records changed: the list built again from the document, the rows given shown, the rows
    // and the detail drawn again, the overlay over hidden device data taken away.
    virtual void rebuildRecordsInListViewWithScroll(bool scroll) = 0;
    virtual void showRecordsInListView(const Records& records) = 0;
    virtual void refreshListView() = 0;
    virtual void updateDetailView(const Pointer& record) = 0;
    virtual void removeMessageView() = 0;

    // Selection wanted: records, record kinds, the tree's current item again.
    virtual void selectAndScrollToRecords(const std::optional<Records>& records) = 0;
    virtual void selectAndScrollToRecordsOnUndoRedo(const std::optional<Records>& records) = 0;
    virtual void selectTypes(int mask) = 0;
    virtual void selectTypesToGang(int mask) = 0;
    virtual void selectCurrentTreeItem() = 0;

    // The device changed.
    virtual void deviceDidChangeTreeView() = 0;
};
