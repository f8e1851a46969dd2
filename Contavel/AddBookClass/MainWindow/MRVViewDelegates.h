// What the record list and the source tree ask of the main window controller, which implements
// all three protocols: record work on the list, pasting into the tree, and a hook before each
// list row is drawn.
#pragma once

#include <cstdint>

class MRVListView;

class MRVListViewDelegate {
public:
    virtual ~MRVListViewDelegate() = default;
    virtual void editRecordListView() = 0;
    virtual void deleteRecordListView() = 0;
    virtual void copyRecordListView() = 0;
    virtual void pasteRecordListView() = 0;
    virtual bool validateCopyRecordsListView() = 0;
    virtual bool validatePasteRecordsListView() = 0;
};

class MRVTreeViewDelegate {
public:
    virtual ~MRVTreeViewDelegate() = default;
    virtual bool validatePasteRecordsTreeView() = 0;
    virtual void pasteRecordsTreeView() = 0;
};

class MRVTableViewDelegate {
public:
    virtual ~MRVTableViewDelegate() = default;
    virtual void tableView_willDisplayRow(MRVListView& tableView, std::int32_t row) = 0;
};
