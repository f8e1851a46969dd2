// The base of the fax plug-in's content views: translates the texts of the controls its
// layout made through the plug-in's string tables, and fills pop-up buttons from PPD options,
// remembering which pop-up shows which option.
#pragma once

#include <QComboBox>
#include <QPointer>
#include <QWidget>
#include <map>
#include <optional>
#include <string>

#include "platform/bundle/Bundle.h"

class QTabWidget;
class QTableView;
struct ppd_file_s;

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

class BasicPdeView : public QWidget {
public:
    explicit BasicPdeView(QWidget* parent = nullptr) : QWidget(parent) {}

    void setBundle(const platform::BundleInfo& bundle) { thisBundle = bundle; }
    // Keeps the PPD, starts an empty binding table and takes the per-printer table's name.
    void setPPD(ppd_file_s* ppd);

    // Translates one view and, for containers that are no control of their own, what it holds.
    void localizeControl(QWidget& view);
    void localizeTextField(QWidget& field);
    void localizeButton(QWidget& button);
    void localizePopup(QComboBox& popup);
    void localizeTableView(QTableView& table);
    void localizeTabView(QTabWidget& tabs);
    void localizeGeneralControl(QWidget& control);
    void localizeWindowTitle(QWidget& view);
    void localizeAllControls();

    // A pop-up is filled from the option and bound to it; a text field shows the option's text.
    void localizePPDControl_withKeyword(QWidget& control, const char* keyword);
    // The option's choices by their translated texts, each item's data its choice keyword. An
    // option the PPD lacks leaves the pop-up empty and disabled.
    void localizePPDPopup_withKeyword(QComboBox& popup, const char* keyword);
    void localizePPDTextField_withKeyword(QWidget& field, const char* keyword);

    // The first keyword the control is bound to; none for a control never bound.
    std::optional<std::string> ppdKeywordForObject(const QWidget& control) const;
    // The bound pop-up selects the item of that title; another bound control takes it as title.
    void setValue_forPPDKeyword(const std::string& value, const std::string& keyword);
    void setEnabled_forPPDKeyword(bool enabled, const std::string& keyword);
    // The control bound to the keyword; nullptr for none.
    QWidget* controlForPPDKeyword(const std::string& keyword) const;

protected:
    std::string translated(const std::string& key) const;

    std::optional<platform::BundleInfo> thisBundle;
    ppd_file_s* ppd = nullptr;
    std::map<std::string, QPointer<QWidget>> ppdDictionary;
    std::optional<std::string> localizedFileName;
};

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
