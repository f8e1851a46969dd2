// The main window's source tree of record kinds and groups: each row's context menu is the
// submenu of the item of `menues` with the row's index; pasting goes to the delegate.
#pragma once

#include <QMenu>
#include <string_view>

#include "Contavel/AddBookClass/MainWindow/MRVViewDelegates.h"
#include "platform/ui/views/OutlineView.h"

class MRVTreeView : public platform::ui::OutlineView, public MRVTreeViewDelegate {
public:
    explicit MRVTreeView(QWidget* parent = nullptr);

    // Not owned; nullptr leaves the delegate as it was.
    void initTreeViewDelegate(MRVTreeViewDelegate* delegate);
    MRVTreeViewDelegate* myTreeViewDelegate() const { return myTreeViewDelegate_; }
    // The menu whose items' submenus are the rows' context menus; not owned.
    void setMenues(QMenu* menues) { menues_ = menues; }
    QMenu* menues() const { return menues_; }

    // A context click: selects the row under it alone and answers its menu; none outside the
    // rows or past the last item of `menues`.
    QMenu* menuForEvent(const QContextMenuEvent& event);
    bool validateUserInterfaceItem(std::string_view action);
    void paste_();

    bool validatePasteRecordsTreeView() override;
    void pasteRecordsTreeView() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    MRVTreeViewDelegate* myTreeViewDelegate_ = nullptr;
    QMenu* menues_ = nullptr;
};
