// What the table and the outline share: column headers, the drop actions and drop types, the
// cell painter that lets a delegate draw, and the set-up of the Qt view.
#pragma once

#include <QAbstractItemView>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/views/TableColumn.h"

namespace platform::ui {

inline constexpr Qt::DropActions kDropActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

QVariant columnHeaderData(const std::vector<TableColumn>& columns, int section,
                          Qt::Orientation orientation, int role);
QStringList mimeTypesOf(const std::vector<std::string>& pasteboardTypes);

// Paints each cell: `beforeCell` first, then `drawCell`, and Qt's own painting when that
// answers false. Both run with the painter's state saved and restored.
class CustomCellPainter final : public QStyledItemDelegate {
public:
    using Hook = std::function<bool(QPainter&, const QStyleOptionViewItem&, const QModelIndex&)>;
    CustomCellPainter(Hook beforeCell, Hook drawCell)
        : beforeCell_(std::move(beforeCell)), drawCell_(std::move(drawCell)) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    Hook beforeCell_;
    Hook drawCell_;
};

struct ItemViewHooks {
    // A click or a double click (`twice`) on the index.
    std::function<void(const QModelIndex&, bool twice)> clicked;
    std::function<void()> selectionChanged;
};

// Rows are selected whole; drops go onto items or between them, with the indicator shown.
void prepareItemView(QAbstractItemView& view, QAbstractItemModel& model,
                     QAbstractItemDelegate& painter, ItemViewHooks hooks);
// Before the view's model and painter go.
void releaseItemView(QAbstractItemView& view);

}  // namespace platform::ui
