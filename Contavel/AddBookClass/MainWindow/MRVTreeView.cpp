/*
 * Answers context clicks and paste commands in the source tree. A click is turned into a row, the
 * row is selected, and the submenu at the same index of the menu given to setMenues is shown.
 * Paste and its validation are forwarded to the delegate; without one, pasting is disabled and
 * does nothing.
 */
#include "Contavel/AddBookClass/MainWindow/MRVTreeView.h"

#include <QContextMenuEvent>

MRVTreeView::MRVTreeView(QWidget* parent) : OutlineView(parent) {}

void MRVTreeView::initTreeViewDelegate(MRVTreeViewDelegate* delegate) {
    if (delegate != nullptr) myTreeViewDelegate_ = delegate;
}

QMenu* MRVTreeView::menuForEvent(const QContextMenuEvent& event) {
    const QModelIndex index = indexAt(event.pos());
    const int row = index.isValid() ? rowForItem(index.internalPointer()) : -1;
    if (row < 0 || row >= numberOfRows()) return nullptr;
    // Selecting comes before the menu is looked up, so the row is selected even when it has no
    // menu.
    selectRowIndexes_byExtendingSelection({row}, false);
    if (menues_ == nullptr) return nullptr;
    const auto items = menues_->actions();
    if (row >= items.size()) return nullptr;
    return items[row]->menu();
}

void MRVTreeView::contextMenuEvent(QContextMenuEvent* event) {
    if (QMenu* shown = menuForEvent(*event)) shown->exec(event->globalPos());
}

bool MRVTreeView::validateUserInterfaceItem(std::string_view action) {
    return action == "paste:" && validatePasteRecordsTreeView();
}

void MRVTreeView::paste_() { pasteRecordsTreeView(); }

bool MRVTreeView::validatePasteRecordsTreeView() {
    return myTreeViewDelegate_ != nullptr && myTreeViewDelegate_->validatePasteRecordsTreeView();
}

void MRVTreeView::pasteRecordsTreeView() {
    if (myTreeViewDelegate_ != nullptr) myTreeViewDelegate_->pasteRecordsTreeView();
}
