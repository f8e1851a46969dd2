// The PPD API is what the dialog hands plug-ins, deprecated or not.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "VRT-CocoaPDE/common/BasicPdeView.h"

#include <cups/ppd.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QGroupBox>
#include <QTabWidget>
#include <QTableView>

#include "VRT-CocoaPDE/common/BasicPdeInterface.h"
#include "VRT-CocoaPDE/common/UtilityService.h"
#include "platform/ui/controls/ControlKind.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

using platform::ui::ControlKind;

// Call this before filling controls from options, because the PPD methods do nothing while ppd is
// null. Old bindings are dropped since those pop-ups were filled from the previous PPD. The view
// does not own the PPD.
void BasicPdeView::setPPD(ppd_file_s* newPPD) {
    ppd = newPPD;
    ppdDictionary.clear();
    if (ppd != nullptr) localizedFileName = localizedFileNameForPPD(ppd);
}

std::string BasicPdeView::translated(const std::string& key) const {
    // Without a bundle the key itself is the answer, so controls keep the texts of their layout.
    if (!thisBundle) return key;
    return qvldraLocalizedStringForKey_value_table(*thisBundle, key, "", localizedFileName);
}

// Goes by the exact kind of control. Kinds with a case of their own return at once, so their inner
// widgets are not visited; a tab view walks its pages itself. Boxes and other views fall through
// to the general step and then the recursion below.
void BasicPdeView::localizeControl(QWidget& view) {
    switch (platform::ui::exactControlKind(view)) {
        case ControlKind::PopUpButton:
            localizePopup(static_cast<QComboBox&>(view));
            return;
        case ControlKind::TextField:
            // What an editable field holds is input and not a label, so it is left alone.
            if (!platform::ui::isEditableTextField(view)) localizeTextField(view);
            return;
        case ControlKind::Button:
            localizeButton(view);
            return;
        case ControlKind::TableView:
            localizeTableView(static_cast<QTableView&>(view));
            return;
        case ControlKind::TabView:
            localizeTabView(static_cast<QTabWidget&>(view));
            return;
        case ControlKind::Box:
        case ControlKind::Other:
            break;
    }
    localizeGeneralControl(view);
    for (QWidget* subview : platform::ui::directSubviews(view)) localizeControl(*subview);
}

void BasicPdeView::localizeTextField(QWidget& field) {
    if (auto text = platform::ui::titleOfControl(field)) {
        // The present title serves as the lookup key. Localizing is therefore meant to run once,
        // on the untranslated layout: a second pass would look up the translated text.
        platform::ui::setTitleOfControl(field, translated(*text));
    }
}

void BasicPdeView::localizeButton(QWidget& button) { localizeTextField(button); }

void BasicPdeView::localizePopup(QComboBox& popup) {
    for (int i = 0; i < popup.count(); ++i) {
        // Only the shown text changes; the item's data and the current selection stay.
        popup.setItemText(i, QString::fromStdString(translated(popup.itemText(i).toStdString())));
    }
}

void BasicPdeView::localizeTableView(QTableView& table) {
    QAbstractItemModel* model = table.model();
    if (model == nullptr) return;
    for (int column = 0; column < model->columnCount(); ++column) {
        const std::string header =
            model->headerData(column, Qt::Horizontal).toString().toStdString();
        // A model that does not implement setHeaderData keeps its old headers.
        model->setHeaderData(column, Qt::Horizontal, QString::fromStdString(translated(header)));
    }
}

void BasicPdeView::localizeTabView(QTabWidget& tabs) {
    for (int i = 0; i < tabs.count(); ++i) {
        tabs.setTabText(i, QString::fromStdString(translated(tabs.tabText(i).toStdString())));
        // Pages are reached through the tab widget, so hidden ones are translated as well.
        if (QWidget* page = tabs.widget(i)) localizeControl(*page);
    }
}

void BasicPdeView::localizeGeneralControl(QWidget& control) {
    // Only controls with a title of their own (buttons of any class, boxes): never the text
    // of a field.
    if (qobject_cast<QAbstractButton*>(&control) != nullptr ||
        qobject_cast<QGroupBox*>(&control) != nullptr) {
        localizeTextField(control);
    }
}

void BasicPdeView::localizeWindowTitle(QWidget& view) {
    QWidget* window = view.window();
    // window() returns the view itself while it sits in no other window, and then there is no
    // title to translate.
    if (window == nullptr || window == &view) return;
    window->setWindowTitle(QString::fromStdString(translated(window->windowTitle().toStdString())));
}

void BasicPdeView::localizeAllControls() {
    localizeWindowTitle(*this);
    for (QWidget* subview : platform::ui::directSubviews(*this)) localizeControl(*subview);
}

void BasicPdeView::localizePPDControl_withKeyword(QWidget& control, const char* keyword) {
    const ControlKind kind = platform::ui::exactControlKind(control);
    if (kind == ControlKind::PopUpButton) {
        localizePPDPopup_withKeyword(static_cast<QComboBox&>(control), keyword);
    } else if (kind == ControlKind::TextField) {
        localizePPDTextField_withKeyword(control, keyword);
    }
}

void BasicPdeView::localizePPDPopup_withKeyword(QComboBox& popup, const char* keyword) {
    if (ppd == nullptr || keyword == nullptr) return;
    // Bound before the option is looked up, so a keyword the PPD lacks still leads to its disabled
    // pop-up. Binding a keyword again replaces the earlier control, while one pop-up may serve
    // several keywords.
    ppdDictionary[keyword] = &popup;
    popup.clear();
    ppd_option_t* option = ppdFindOption(ppd, keyword);
    // A keyword the printer lacks has nothing to offer.
    popup.setEnabled(option != nullptr && option->num_choices > 0);
    if (option == nullptr) return;
    for (int i = 0; i < option->num_choices; ++i) {
        const ppd_choice_t& choice = option->choices[i];
        // The text is for display and the choice keyword goes along as item data, so code can read
        // the choice whatever the language. The PPD's marked choice is not selected here; the
        // first item added becomes current.
        popup.addItem(QString::fromUtf8(choice.text), QString::fromLatin1(choice.choice));
    }
}

// Sets the label only and makes no binding, so controlForPPDKeyword does not find this field.
void BasicPdeView::localizePPDTextField_withKeyword(QWidget& field, const char* keyword) {
    if (ppd == nullptr || keyword == nullptr) return;
    if (ppd_option_t* option = ppdFindOption(ppd, keyword)) {
        platform::ui::setTitleOfControl(field, option->text);
    }
}

std::optional<std::string> BasicPdeView::ppdKeywordForObject(const QWidget& control) const {
    // The map is walked in sorted order, so for a control with several keywords the alphabetically
    // first one wins.
    for (const auto& [keyword, bound] : ppdDictionary) {
        if (bound == &control) return keyword;
    }
    return std::nullopt;
}

QWidget* BasicPdeView::controlForPPDKeyword(const std::string& keyword) const {
    const auto found = ppdDictionary.find(keyword);
    // The QPointer turns null when the control is deleted, so a deleted control and an unbound
    // keyword both give nullptr.
    return found == ppdDictionary.end() ? nullptr : found->second.data();
}

void BasicPdeView::setValue_forPPDKeyword(const std::string& value, const std::string& keyword) {
    QWidget* control = controlForPPDKeyword(keyword);
    if (control == nullptr) return;
    if (auto* popup = qobject_cast<QComboBox*>(control)) {
        // Compares with the displayed text, not the choice keyword in the item data. With no match
        // the selection stays as it is.
        const int index = popup->findText(QString::fromStdString(value));
        if (index >= 0) popup->setCurrentIndex(index);
        return;
    }
    platform::ui::setTitleOfControl(*control, value);
}

void BasicPdeView::setEnabled_forPPDKeyword(bool enabled, const std::string& keyword) {
    if (QWidget* control = controlForPPDKeyword(keyword)) control->setEnabled(enabled);
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
