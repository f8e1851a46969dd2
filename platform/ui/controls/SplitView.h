// Two or more panes side by side; only the panes marked collapsible may collapse, and a pane
// comes back at the size it had.
#pragma once

#include <QSplitter>
#include <vector>

namespace platform::ui {

class SplitView : public QSplitter {
public:
    explicit SplitView(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    void addSubview(QWidget* pane, bool collapsible);
    bool isSubviewCollapsed(int index) const;
    // False for a pane that may not collapse or an index out of range.
    bool setSubviewCollapsed(int index, bool collapsed);

private:
    std::vector<int> restoreSizes_;
};

}  // namespace platform::ui
