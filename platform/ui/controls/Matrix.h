// A matrix of radio cells, each with a tag; one cell is selected at a time, the first one
// until another is.
#pragma once

#include <QButtonGroup>
#include <QRadioButton>
#include <QWidget>
#include <functional>
#include <string>

namespace platform::ui {

class Matrix : public QWidget {
public:
    // `columns` cells a row.
    explicit Matrix(QWidget* parent = nullptr, int columns = 1);

    QRadioButton* addCell(const std::string& title, int tag);
    // False (selection unchanged) when no cell has the tag.
    bool selectCellWithTag(int tag);
    // -1 only when the matrix has no cell.
    int selectedTag() const;
    // Called with the tag when the user selects a cell.
    void setAction(std::function<void(int)> action) { action_ = std::move(action); }

private:
    QButtonGroup group_;
    int columns_;
    int count_ = 0;
    std::function<void(int)> action_;
};

// A progress bar: determinate over a range, or indeterminate (busy) while animating.
class ProgressIndicator : public QWidget {
public:
    explicit ProgressIndicator(QWidget* parent = nullptr);
    void setMinValue(double value);
    void setMaxValue(double value);
    void setDoubleValue(double value);
    double doubleValue() const { return value_; }
    void setIndeterminate(bool indeterminate);
    bool isIndeterminate() const { return indeterminate_; }
    void startAnimation();
    void stopAnimation();

private:
    void show_();
    class Bar;
    Bar* bar_;
    double min_ = 0, max_ = 100, value_ = 0;
    bool indeterminate_ = false, animating_ = false;
};

}  // namespace platform::ui
