// The tests' plug-in: panels that write each call the dialog makes into a journal, answer as a
// script tells them, and write the plug-ins' kinds of print-settings values. Set by the
// environment, read at each call:
//
//   MFP_RECORDING_JOURNAL  file that gets "<panel> <call>" lines
//   MFP_RECORDING_PANELS   the panels' letters, "AB" unless set
//   MFP_RECORDING_SCRIPT   comma-separated "<letter>.<call>=<answer>": shouldHide, shouldPrint,
//                          shouldShowHelp answer NO; writeValues=YES writes the value table
//                          and marks two choices on save; mark=OPTION:CHOICE is what the
//                          panel's Mark button (tag 501) asks for
//
// The view has the Mark button (501), a stepper (502), a pop-up (503) and a text field (504);
// their values go into the print settings on save and into the summary.
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/print/PDEPlugIn.h"
#include "platform/ui/window/Layout.h"

namespace {

using platform::print::PDEError;
using platform::print::PDEPanel;
using platform::print::PDEPluginCallback;

// The fallback applies only to an unset variable. One set to nothing yields an empty string, so an
// empty MFP_RECORDING_PANELS makes no panels.
std::string environment(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

// The script's answer for "<letter>.<call>", empty when it has none.
std::string scripted(char letter, const std::string& call) {
    // The added commas let the first and last entries match like those between. For
    // "A.shouldHide=NO,B.mark=X:Y", letter B and call "mark", the key ",B.mark=" is found and the
    // text up to the next comma, "X:Y", is returned. An answer therefore cannot contain a comma,
    // and the first of two equal entries wins.
    const std::string script = "," + environment("MFP_RECORDING_SCRIPT") + ",";
    const std::string key = std::string(",") + letter + "." + call + "=";
    const auto at = script.find(key);
    if (at == std::string::npos) return {};
    const auto from = at + key.size();
    return script.substr(from, script.find(',', from) - from);
}

// Holds plain pointers to literals, so that the table below can be constexpr.
struct Value {
    const char* key;
    const char* value;
};

// The kinds of values the plug-ins write: escaped and scrambled texts, numbers, names, free text.
constexpr Value kValueTable[] = {
    {"com.korvalen.nd.kqm.printsettings.TestSlashDecimal", "/97/44/98"},
    {"com.korvalen.nd.kqm.printsettings.TestBase64", "q+/w9A=="},
    {"com.korvalen.nd.kqm.printsettings.TestNumber", "42"},
    {"com.korvalen.nd.kqm.printsettings.TestNegative", "-7"},
    {"com.korvalen.nd.kqm.printsettings.TestHexName", "0x1F2E"},
    {"com.korvalen.nd.kqm.printsettings.TestSpaces", "two  words here"},
    {"com.korvalen.nd.kqm.printsettings.TestQuotes", "say \"hi\" and 'bye'"},
    {"com.korvalen.nd.kqm.printsettings.TestComma", "a,b,c"},
    {"com.korvalen.nd.kqm.printsettings.TestBackslash", "C:\\dir\\file"},
    {"com.korvalen.nd.kqm.printsettings.TestUtf8",
     "Gr\xC3\xBC\xC3\x9F"
     "e \xE6\x97\xA5\xE6\x9C\xAC"},
    {"com.korvalen.nd.o.print.printsettings.DFaxPassword", "c2NyYW1ibGVk"},
    {"com.korvalen.nd.kqm.printsettings.JBAUserPasswordTicket", "cXRy"},
};

// One panel for one letter. Widget signals copy each change into stepper_, popup_ and text_, and
// saving and the summary read those fields, never the widgets, so both work before the view has
// been made. The host pointer is borrowed and must stay valid as long as the panel can save or its
// button can be clicked.
class RecordingPanel final : public PDEPanel {
public:
    RecordingPanel(char letter, PDEPluginCallback* host) : letter_(letter), host_(host) {}
    // The panel owns its view. A dialog that puts the view into a parent widget must take it out
    // before destroying that parent, or the view would be deleted twice.
    ~RecordingPanel() override { delete view_; }

    QWidget* panelView() override {
        record("panelView");
        // Made on the first request and then reused, so entries survive switching between panels;
        // the journal still gets a line for each request.
        if (view_ == nullptr) makeView();
        return view_;
    }
    std::string panelName() override { return std::string("Recorder ") + letter_; }
    std::string panelKind() override { return "com.korvalen.nd.test.RecordingKind"; }
    void willShow() override { record("willShow"); }
    // Without a script entry the answer is yes, here as for the two calls below, so a panel that
    // should stay visible needs "shouldHide=NO".
    bool shouldHide() override { return answer("shouldHide"); }
    bool shouldPrint() override { return answer("shouldPrint"); }
    bool shouldShowHelp() override { return answer("shouldShowHelp"); }
    void PPDOptionKeyValueDidChange_ppdChoice(const std::string& option,
                                              const std::string& choice) override {
        record("didChange " + option + "=" + choice);
    }
    // Only journals the call: no settings are read back and the widgets keep what they show.
    bool restoreValuesAndReturnError(PDEError*) override {
        record("restore");
        return true;
    }
    bool saveValuesAndReturnError(PDEError*) override {
        record("save");
        auto* settings = host_->printSettings();
        // The letter is part of the key, so panels do not overwrite each other: panel A's stepper
        // goes to the key ending in "TestAStepper", panel B's to "TestBStepper".
        const std::string prefix = std::string("com.korvalen.nd.kqm.printsettings.Test") + letter_;
        PMPrintSettingsSetValue(settings, prefix + "Stepper", std::to_string(stepper_), false);
        PMPrintSettingsSetValue(settings, prefix + "Popup", popup_, false);
        PMPrintSettingsSetValue(settings, prefix + "Text", text_, false);
        // These keys carry no letter, so several panels scripted this way write the same entries
        // with the same values.
        if (scripted(letter_, "writeValues") == "YES") {
            for (const Value& value : kValueTable) {
                PMPrintSettingsSetValue(settings, value.key, value.value, false);
            }
            // Goes through the host just as the Mark button does, but without journalling whether
            // the host accepted the choice.
            host_->willChangePPDOptionKeyValue_ppdChoice("ZRColorMode", "Gray");
            host_->willChangePPDOptionKeyValue_ppdChoice("ZRResolution", "1200dpi");
        }
        return true;
    }
    std::optional<platform::PlistValue::Dictionary> summaryInfo() override {
        using platform::PlistValue;
        // Lists the stepper and the text; the pop-up's title goes into the print settings only.
        // The names in the display order must match the keys added here.
        PlistValue::Dictionary info;
        info.emplace("Stepper", PlistValue::string(std::to_string(stepper_)));
        info.emplace("Text", PlistValue::string(text_));
        info.emplace(
            std::string(platform::print::kSummaryDisplayOrder),
            PlistValue::array({PlistValue::string("Stepper"), PlistValue::string("Text")}));
        return info;
    }

private:
    // Appends and closes on each call, so the line can be read as soon as the call returns, and
    // panels sharing a journal appear in call order. A journal that cannot be opened is skipped
    // without an error.
    void record(const std::string& call) const {
        const std::string journal = environment("MFP_RECORDING_JOURNAL");
        if (journal.empty()) return;
        if (FILE* out = std::fopen(journal.c_str(), "a")) {
            std::fprintf(out, "%c %s\n", letter_, call.c_str());
            std::fclose(out);
        }
    }
    // Journals first, then consults the script; only the exact answer "NO" gives false.
    bool answer(const std::string& call) const {
        record(call);
        return scripted(letter_, call) != "NO";
    }
    void mark() {
        // The answer is cut at its first colon: "ZRColorMode:Gray" asks for option "ZRColorMode"
        // and choice "Gray". Without a colon, or without an entry, a click does nothing and leaves
        // no journal line.
        const std::string wanted = scripted(letter_, "mark");
        const auto colon = wanted.find(':');
        if (colon == std::string::npos) return;
        const bool accepted = host_->willChangePPDOptionKeyValue_ppdChoice(
            wanted.substr(0, colon), wanted.substr(colon + 1));
        // Written after the host has answered, so any didChange lines the host causes during the
        // request stand before this one.
        record(std::string("mark ") + (accepted ? "accepted" : "refused"));
    }
    void makeView() {
        // The layout's rows make the widgets children of this view, so deleting the view deletes
        // them too.
        view_ = new QWidget();
        auto* form = new QFormLayout(view_);
        auto* button = new QPushButton("Mark");
        platform::ui::setTag(*button, 501);
        // The lambdas hold this panel's pointer. They cannot outlive it, because the destructor
        // deletes the view, and with it the senders, before the panel is gone.
        QObject::connect(button, &QPushButton::clicked, [this] { mark(); });
        auto* stepper = new QSpinBox();
        stepper->setRange(0, 10);
        platform::ui::setTag(*stepper, 502);
        QObject::connect(stepper, &QSpinBox::valueChanged, [this](int value) { stepper_ = value; });
        auto* popup = new QComboBox();
        // Filling the empty pop-up already selects "First", before the signal is connected, so the
        // handler does not hear of it.
        popup->addItems({"First", "Second", "Third"});
        platform::ui::setTag(*popup, 503);
        QObject::connect(popup, &QComboBox::currentTextChanged,
                         [this](const QString& title) { popup_ = title.toStdString(); });
        auto* field = new QLineEdit();
        platform::ui::setTag(*field, 504);
        QObject::connect(field, &QLineEdit::textChanged,
                         [this](const QString& text) { text_ = text.toStdString(); });
        form->addRow(button);
        form->addRow("Stepper", stepper);
        form->addRow("Pop-up", popup);
        form->addRow("Text", field);
    }

    char letter_;
    PDEPluginCallback* host_;
    QWidget* view_ = nullptr;
    int stepper_ = 0;
    // Must equal the first item of the pop-up, since no signal reports the initial selection.
    std::string popup_ = "First";
    std::string text_;
};

class RecordingPlugIn final : public platform::print::PDEPlugIn {
public:
    bool initWithBundle(const platform::BundleInfo&) override { return true; }
    std::optional<std::vector<std::unique_ptr<PDEPanel>>> PDEPanelsForType_withHostInfo(
        const std::string& type, PDEPluginCallback* host) override {
        // An unsupported dialog type gives nullopt, which differs from the empty list returned
        // when no letters are set.
        if (type != platform::print::kPDEDialogType) return std::nullopt;
        std::vector<std::unique_ptr<PDEPanel>> panels;
        // Each character makes a panel, separators included: "AB" gives "Recorder A" and "Recorder
        // B", while "A,B" would give three.
        for (char letter : environment("MFP_RECORDING_PANELS", "AB")) {
            panels.push_back(std::make_unique<RecordingPanel>(letter, host));
        }
        return panels;
    }
};

}  // namespace

MFP_PDE_PLUGIN_FACTORY(RecordingPlugIn, RecordingPlugIn)
