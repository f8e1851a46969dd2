// A tab view with tabs found by identifier, whose delegate is asked before a tab is selected
// (should-select may refuse it) and told before it is shown (will-select), for clicks and for
// selection from code alike.
#pragma once

#include <QTabWidget>
#include <string>

namespace platform::ui {

class TabView;

class TabViewDelegate {
public:
    virtual ~TabViewDelegate() = default;
    virtual bool tabView_shouldSelectTabViewItem(TabView&, int) { return true; }
    virtual void tabView_willSelectTabViewItem(TabView&, int) {}
};

class TabView : public QTabWidget {
public:
    explicit TabView(QWidget* parent = nullptr);
    void addTabViewItem(const std::string& identifier, const std::string& label, QWidget* view);
    // False when no tab has the identifier.
    bool selectTabViewItemWithIdentifier(const std::string& identifier);
    // Empty when there is no tab.
    std::string selectedTabViewItemIdentifier() const;
    // Not owned.
    void setDelegate(TabViewDelegate* delegate) { delegate_ = delegate; }
    // Selecting the selected tab again asks nothing.
    void selectTabViewItemAtIndex(int index);
    int indexOfSelectedTabViewItem() const { return currentIndex(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TabViewDelegate* delegate_ = nullptr;
};

}  // namespace platform::ui
