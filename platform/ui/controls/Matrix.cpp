/*
 * Lays out radio buttons in a grid and drives a progress bar. The matrix leaves the selection to
 * an exclusive button group and uses a cell's tag as its id there. The progress indicator keeps
 * its range, value and flags as given, and after each change show_ works out the whole state of
 * the bar from them, so its setters can be called in any order.
 */
#include "platform/ui/controls/Matrix.h"

#include <QGridLayout>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/ui/window/Layout.h"

namespace platform::ui {

// At least one column, as addCell divides by this number.
Matrix::Matrix(QWidget* parent, int columns) : QWidget(parent), columns_(std::max(columns, 1)) {
    new QGridLayout(this);
    group_.setExclusive(true);
    // idClicked comes from clicks, not from setChecked, so selectCellWithTag does not run the
    // action.
    QObject::connect(&group_, &QButtonGroup::idClicked, [this](int tag) {
        if (action_) action_(tag);
    });
}

QRadioButton* Matrix::addCell(const std::string& title, int tag) {
    auto* cell = new QRadioButton(QString::fromStdString(title), this);
    setTag(*cell, tag);
    group_.addButton(cell, tag);
    // With two columns the third cell, added when count_ is 2, goes to row 1, column 0.
    static_cast<QGridLayout*>(layout())->addWidget(cell, count_ / columns_, count_ % columns_);
    // A radio matrix always has a choice: the first cell until another is selected.
    if (count_ == 0) cell->setChecked(true);
    ++count_;
    return cell;
}

bool Matrix::selectCellWithTag(int tag) {
    auto* cell = group_.button(tag);
    if (cell == nullptr) return false;
    cell->setChecked(true);
    return true;
}

int Matrix::selectedTag() const { return group_.checkedButton() ? group_.checkedId() : -1; }

class ProgressIndicator::Bar final : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
};

ProgressIndicator::ProgressIndicator(QWidget* parent) : QWidget(parent), bar_(new Bar(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bar_);
    bar_->setTextVisible(false);
    show_();
}

// QProgressBar counts in integers: the range maps to 0..1000.
void ProgressIndicator::show_() {
    if (indeterminate_) {
        // A busy bar while animating; an empty one when stopped.
        bar_->setRange(0, animating_ ? 0 : 1);
        bar_->setValue(0);
        return;
    }
    bar_->setRange(0, 1000);
    const double span = max_ - min_;
    // An empty or reversed range shows an empty bar, and the test keeps the division from meeting
    // zero. In a range of 0 to 100, 37.5 gives 0.375 and so 375, and 140 is clamped to 100, giving
    // 1000.
    const double part = span > 0 ? (std::clamp(value_, min_, max_) - min_) / span : 0.0;
    bar_->setValue(static_cast<int>(std::lround(part * 1000)));
}

void ProgressIndicator::setMinValue(double value) {
    min_ = value;
    show_();
}
void ProgressIndicator::setMaxValue(double value) {
    max_ = value;
    show_();
}
void ProgressIndicator::setDoubleValue(double value) {
    value_ = value;
    show_();
}
void ProgressIndicator::setIndeterminate(bool indeterminate) {
    indeterminate_ = indeterminate;
    show_();
}
void ProgressIndicator::startAnimation() {
    animating_ = true;
    show_();
}
void ProgressIndicator::stopAnimation() {
    animating_ = false;
    show_();
}

}  // namespace platform::ui
