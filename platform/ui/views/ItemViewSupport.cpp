/*
 * Sets up and takes down a Qt item view for a model, routes its clicks and selection changes to
 * hooks, and paints cells through hooks that may replace Qt's own drawing. prepareItemView() and
 * releaseItemView() frame the time in which the view uses a model and a painter it does not own.
 */
#include "platform/ui/views/ItemViewSupport.h"

#include <QPainter>

#include "platform/ui/clipboard/PasteboardMime.h"

namespace platform::ui {

QVariant columnHeaderData(const std::vector<TableColumn>& columns, int section,
                          Qt::Orientation orientation, int role) {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns.size())) {
        return {};
    }
    return QString::fromStdString(columns[static_cast<std::size_t>(section)].title);
}

QStringList mimeTypesOf(const std::vector<std::string>& pasteboardTypes) {
    QStringList types;
    for (const auto& type : pasteboardTypes) types << mimeTypeForPasteboardType(type);
    return types;
}

void CustomCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    auto run = [&](const Hook& hook) {
        // An unset hook counts as not drawn, leaving the cell to Qt.
        if (!hook) return false;
        painter->save();
        const bool done = hook(*painter, option, index);
        painter->restore();
        return done;
    };
    // The answer is ignored here; only drawCell_ can replace the standard painting.
    run(beforeCell_);
    if (run(drawCell_)) return;
    QStyledItemDelegate::paint(painter, option, index);
}

void prepareItemView(QAbstractItemView& view, QAbstractItemModel& model,
                     QAbstractItemDelegate& painter, ItemViewHooks hooks) {
    view.setModel(&model);
    view.setItemDelegate(&painter);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setDragDropOverwriteMode(false);
    view.setDropIndicatorShown(true);
    // Copied into the slots, since hooks ends with this call.
    auto clicked = hooks.clicked;
    QObject::connect(&view, &QAbstractItemView::clicked,
                     [clicked](const QModelIndex& index) { clicked(index, false); });
    QObject::connect(&view, &QAbstractItemView::doubleClicked,
                     [clicked](const QModelIndex& index) { clicked(index, true); });
    // setModel() gives the view a new selection model, so this connection has to come after it.
    QObject::connect(view.selectionModel(), &QItemSelectionModel::selectionChanged,
                     hooks.selectionChanged);
}

void releaseItemView(QAbstractItemView& view) {
    view.setItemDelegate(nullptr);
    view.setModel(nullptr);
}

}  // namespace platform::ui
