/*
 * Collapses a pane by giving its size to a neighbour and reopens it by taking room back from that
 * neighbour; panes come in through addSubview, which keeps restoreSizes_ at one entry per pane.
 */
#include "platform/ui/controls/SplitView.h"

namespace platform::ui {

SplitView::SplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setChildrenCollapsible(false);
}

void SplitView::addSubview(QWidget* pane, bool collapsible) {
    addWidget(pane);
    setCollapsible(count() - 1, collapsible);
    restoreSizes_.push_back(0);
}

bool SplitView::isSubviewCollapsed(int index) const {
    if (index < 0 || index >= count()) return false;
    return sizes().value(index) == 0;
}

bool SplitView::setSubviewCollapsed(int index, bool collapsed) {
    if (index < 0 || index >= count() || !isCollapsible(index)) return false;
    if (collapsed == isSubviewCollapsed(index)) return true;
    QList<int> now = sizes();
    const int neighbour = index + 1 < count() ? index + 1 : index - 1;
    if (neighbour < 0) return false;
    if (collapsed) {
        restoreSizes_[static_cast<std::size_t>(index)] = now[index];
        now[neighbour] += now[index];
        now[index] = 0;
    } else {
        int size = restoreSizes_[static_cast<std::size_t>(index)];
        // With no size remembered, a neighbour of 300 gives up 100. A remembered 200 beside a
        // neighbour of 90 is cut to 89, so the neighbour does not itself drop to zero and count as
        // collapsed.
        if (size <= 0) size = std::max(1, now[neighbour] / 3);
        size = std::min(size, std::max(1, now[neighbour] - 1));
        now[neighbour] -= size;
        now[index] = size;
    }
    setSizes(now);
    return true;
}

}  // namespace platform::ui
