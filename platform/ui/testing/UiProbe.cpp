// What a person sees, for tests that drive a program with real X input: with UI_PROBE=FILE the
// program rewrites FILE every few milliseconds with its shown windows, their controls (with
// their tags), rows and menu items and where they are on the screen. It only looks: input
// comes from the X server.
#include "platform/ui/testing/UiProbe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <cstdlib>

#include "platform/ui/window/Application.h"
#include "platform/ui/window/Layout.h"

namespace platform::ui::testing {

namespace {

// Twenty snapshots a second; a driver may have to wait this long to see the effect of its input.
constexpr int kProbeIntervalMs = 50;
// A limit for a whole view, nested rows included, which keeps the snapshot of a long list small.
constexpr int kMaxRows = 200;
// Set by setTag: a control of a panel is found by its tag.
constexpr char kTagProperty[] = "mfpTag";

// Answers [x, y, width, height]. `local` is in the widget's own coordinates; only its corner needs
// mapping, as the size stays the same.
QJsonArray screenRect(const QWidget& widget, const QRect& local) {
    const QPoint origin = widget.mapToGlobal(local.topLeft());
    return {origin.x(), origin.y(), local.width(), local.height()};
}

// Widgets of other kinds give an empty text, so the "text" key is there for every control.
QString shownText(const QWidget& widget) {
    if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
    if (auto* field = qobject_cast<const QLineEdit*>(&widget)) return field->text();
    if (auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
    if (auto* popup = qobject_cast<const QComboBox*>(&widget)) return popup->currentText();
    return {};
}

QJsonArray actionsOf(const QWidget& owner) {
    QJsonArray items;
    for (QAction* action : owner.actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        // Stays an empty rectangle unless the owner is a menu bar or a menu, the two kinds that
        // can tell where an item lies.
        QRect where;
        if (auto* bar = qobject_cast<const QMenuBar*>(&owner)) where = bar->actionGeometry(action);
        if (auto* menu = qobject_cast<const QMenu*>(&owner)) where = menu->actionGeometry(action);
        // The mnemonic mark is dropped, so "&File" is listed as "File".
        items.append(QJsonObject{{"text", action->text().remove('&')},
                                 {"enabled", action->isEnabled()},
                                 {"rect", screenRect(owner, where)}});
    }
    return items;
}

// The rows in the order shown: an outline's expanded children follow their parent.
void addRows(const QAbstractItemView& view, const QModelIndex& parent, QJsonArray& rows) {
    const QAbstractItemModel* model = view.model();
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    const int count = model->rowCount(parent);
    const int columns = model->columnCount(parent);
    // `rows` is shared by the recursion, so the limit counts all levels: a first row with 300
    // expanded children gives itself and 199 of them, and then the outer loops stop too.
    for (int row = 0; row < count && rows.size() < kMaxRows; ++row) {
        QJsonArray cells;
        QRect where;  // the place of the row's first shown cell
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model->index(row, column, parent);
            cells.append(index.data().toString());
            // A hidden column has an empty rectangle, so the search goes on to the next column.
            // The rectangle is in viewport coordinates, which is why the viewport maps it to the
            // screen below.
            if (where.isEmpty()) where = view.visualRect(index);
        }
        rows.append(QJsonObject{{"cells", cells}, {"rect", screenRect(*view.viewport(), where)}});
        // A tree keeps the expanded state and the children on the index of column 0.
        const QModelIndex first = model->index(row, 0, parent);
        if (tree != nullptr && tree->isExpanded(first)) addRows(view, first, rows);
    }
}

QJsonArray rowsOf(const QAbstractItemView& view) {
    QJsonArray rows;
    // A view may have no model yet; it is then listed with no rows. Starting at the root index
    // keeps to the part of the model the view shows.
    if (view.model() != nullptr) addRows(view, view.rootIndex(), rows);
    return rows;
}

QJsonObject describeControl(const QWidget& widget) {
    QJsonObject control{{"class", widget.metaObject()->className()},
                        {"name", widget.objectName()},
                        {"accessible", widget.accessibleName()},
                        {"text", shownText(widget).remove('&')},
                        {"enabled", widget.isEnabled()},
                        {"focus", widget.hasFocus()},
                        {"rect", screenRect(widget, widget.rect())}};
    // A header is an item view too and works on its table's model, so it would list the same rows
    // a second time.
    if (auto* view = qobject_cast<const QAbstractItemView*>(&widget);
        view != nullptr && qobject_cast<const QHeaderView*>(view) == nullptr) {
        control["rows"] = rowsOf(*view);
    }
    if (qobject_cast<const QMenuBar*>(&widget) != nullptr) control["items"] = actionsOf(widget);
    // The key is left out for a control that was never given a tag, so a driver can tell that from
    // a tag of 0.
    if (widget.property(kTagProperty).isValid()) control["tag"] = tagOf(widget);
    return control;
}

QJsonObject describeWindow(QWidget& window) {
    QJsonArray controls;
    // Goes down the whole tree, so nested controls stand in one flat list beside their containers.
    for (auto* child : window.findChildren<QWidget*>()) {
        if (child->isVisibleTo(&window) && child->isVisible()) {
            controls.append(describeControl(*child));
        }
    }
    // "[*]" is where Qt puts the mark of an edited document; the title is listed without it.
    QJsonObject shown{{"title", window.windowTitle().remove("[*]")},
                      {"class", window.metaObject()->className()},
                      {"modal", QApplication::activeModalWidget() == &window},
                      {"active", window.isActiveWindow()},
                      {"rect", screenRect(window, window.rect())},
                      {"controls", controls}};
    // An open menu is a top-level widget of its own, so its items are listed here and those of a
    // menu bar with the bar's control.
    if (qobject_cast<const QMenu*>(&window) != nullptr) shown["items"] = actionsOf(window);
    return shown;
}

void writeSnapshot(const QString& path) {
    QJsonArray windows;
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() != Qt::ToolTip) {
            windows.append(describeWindow(*widget));
        }
    }
    // Written to a temporary file that replaces the old one on commit, so a reader never meets
    // half a snapshot. When the file cannot be opened this round is skipped and the next tick
    // tries again.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(QJsonObject{{"windows", windows}}).toJson(QJsonDocument::Compact));
    file.commit();
}

// Exists for its initializer, which adds the hook during static initialization, before main makes
// the application.
[[maybe_unused]] const bool kRegistered = [] {
    Application::addLaunchHook([](Application&) { startProbeFromEnvironment(); });
    return true;
}();

}  // namespace

// Reads the variable once, at the call. Each call that finds it set starts a timer of its own, so
// one call a program is enough.
void startProbeFromEnvironment() {
    const char* path = std::getenv("UI_PROBE");
    // Without a Qt application there would be no owner for the timer.
    if (path == nullptr || *path == '\0' || QCoreApplication::instance() == nullptr) return;
    // Owned by the Qt application, so it stops with it.
    auto* timer = new QTimer(QCoreApplication::instance());
    const QString file = QString::fromLocal8Bit(path);
    QObject::connect(timer, &QTimer::timeout, [file] { writeSnapshot(file); });
    // The first snapshot comes one interval from now, and only while an event loop is running.
    timer->start(kProbeIntervalMs);
}

}  // namespace platform::ui::testing
