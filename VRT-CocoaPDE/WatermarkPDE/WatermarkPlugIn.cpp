// The plug-in's principal class, the panel as the print dialog calls it, and the panel layouts.
#include <cups/ppd.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPanel.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkProducts.h"
#include "platform/bundle/BundleResources.h"
#include "platform/print/PDEPlugIn.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/window/Layout.h"

namespace trav::watermark {
namespace {

using platform::print::PDEError;
using platform::print::PDEPluginCallback;

// No panel is offered unless the loaded bundle carries this identifier.
constexpr char kBundleIdentifier[] = "com.korvalen.nd.trav15.pde.WatermarkRSLW";
// Followed by a product row's name when a layout is registered and by the PPD's first part when it
// is looked up; the two must give the same string.
constexpr char kNibPrefix[] = "ZRWaterMark_";

// Numbers the widget, records it as a named outlet and hands it back, so that a control can be
// made inside the call that places it.
template <class Widget>
Widget* tagged(platform::ui::Layout& layout, const char* name, Widget* widget, int tag) {
    platform::ui::setTag(*widget, tag);
    return layout.addOutlet(name, widget);
}

// Registered under several names, so nothing here may depend on the product. The labels and
// buttons are made without text, except for the help button's "?".
void buildPanelLayout(platform::ui::Layout& layout) {
    // The view is owned here until setWindow takes it. The widgets made with plain new become its
    // children through the form, which deletes them with it.
    auto view = std::make_unique<QWidget>();
    auto* form = new QFormLayout(view.get());
    auto* preview = new QWidget;
    // The preview has a tag but no outlet, so it can be found by number and not by name.
    platform::ui::setTag(*preview, 1001);
    preview->setMinimumSize(120, 150);
    form->addRow(preview);
    form->addRow(tagged(layout, "watermarkListTitle", new QLabel, 1002),
                 tagged(layout, "watermarkList", new platform::ui::PopUpButton, 1003));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(tagged(layout, "newBut", new QPushButton, 1006));
    buttons->addWidget(tagged(layout, "editBut", new QPushButton, 1004));
    buttons->addWidget(tagged(layout, "deleteBut", new QPushButton, 1005));
    form->addRow(buttons);
    form->addRow(tagged(layout, "watermarkOptionListTitle", new QLabel, 1007),
                 tagged(layout, "watermarkOptionList", new platform::ui::PopUpButton, 1008));
    form->addRow(tagged(layout, "printToFirstPageCBox", new QCheckBox, 1009));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(tagged(layout, "helpBut", new QPushButton("?"), 1010));
    bottom->addWidget(tagged(layout, "versionString", new QLabel, 1012));
    bottom->addWidget(tagged(layout, "defaultsBut", new QPushButton, 1011));
    form->addRow(bottom);
    layout.setWindow(std::move(view));
}

// Runs while the program's statics are set up, so the layouts are known before the dialog can ask
// for a panel. The constant exists just to make that happen.
[[maybe_unused]] const bool kLayoutsRegistered = [] {
    for (const WatermarkProduct& row : kWatermarkProducts) {
        platform::ui::registerLayout(std::string(kNibPrefix) + row.name, buildPanelLayout);
    }
    return true;
}();

// Result is deduced from the fallback alone and the call's result is converted to it. That is why
// a null view needs the cast to QWidget*: a bare nullptr would make Result a type no widget
// pointer converts to.
template <class Call, class Result>
Result guarded(Call call, Result failed) {
    try {
        return call();
    } catch (...) {
        return failed;
    }
}

// What the print dialog calls: nothing is thrown back into the host.
class WatermarkPanelOfDialog final : public platform::print::PDEPanel {
public:
    WatermarkPanelOfDialog(PDEPluginCallback* host, std::string nibName)
        : panel_(host, std::move(nibName)) {}
    // Ends the panel while the member is still whole; its own destructor runs after this body.
    ~WatermarkPanelOfDialog() override { panel_.terminate(); }

    // Lets the plug-in set the product type before the dialog receives the panel.
    WatermarkRSLWTRAVPDEmrdak15& panel() { return panel_; }

    QWidget* panelView() override {
        return guarded([&] { return panel_.panelView(); }, static_cast<QWidget*>(nullptr));
    }
    std::string panelName() override {
        return guarded([&] { return panel_.panelName(); }, std::string(kNoTranslation));
    }
    std::string panelKind() override { return "com.korvalen.nd.trav15.pde.WaterMarkKind"; }
    void willShow() override {
        // The comma gives the lambda a bool to return, since guarded needs a value to pass on.
        guarded([&] { return panel_.willShow(), true; }, false);
    }
    bool shouldHide() override {
        // A panel that throws agrees to be hidden, so an error does not hold the user on it.
        return guarded([&] { return panel_.shouldHide(); }, true);
    }
    bool shouldPrint() override {
        // Here the fallback is the refusal: a panel that throws does not agree to the printing.
        return guarded([&] { return panel_.shouldPrint(); }, false);
    }
    bool shouldShowHelp() override {
        return guarded([&] { return panel_.shouldShowHelp(); }, true);
    }
    bool restoreValuesAndReturnError(PDEError*) override {
        // The error argument is left untouched; a failure shows in the false result alone.
        return guarded([&] { return panel_.SimulationOpenPDE(); }, false);
    }
    bool saveValuesAndReturnError(PDEError*) override {
        return guarded([&] { return panel_.saveValuesAndReturnError(); }, false);
    }
    std::optional<platform::PlistValue::Dictionary> summaryInfo() override {
        // An empty optional stands for a failed call, which keeps it apart from a summary without
        // entries.
        return guarded([&] { return std::optional(panel_.summaryInfo()); },
                       std::optional<platform::PlistValue::Dictionary>());
    }

private:
    WatermarkRSLWTRAVPDEmrdak15 panel_;
};

// The nib part and the help part of the PPD's watermark setting; none without it.
std::optional<std::pair<std::string, std::string>> settingParts(ppd_file_s* ppd) {
    // Receives the form of the keyword that suits this PPD, and the lookup below uses that form.
    char keyword[64] = {};
    FixPPDKeywordAccordingToType(ppd, "ZRXWatermarkSettings", keyword, sizeof keyword);
    const ppd_attr_s* attr = ppdFindAttr_ALT(ppd, keyword, nullptr);
    if (attr == nullptr || attr->value == nullptr) return std::nullopt;
    // The first part completes the nib's name, the second the name of the help page.
    return std::pair(GetAppResourceName(attr->value, 0), GetAppResourceName(attr->value, 1));
}

// The page in the bundle's help folder; a part from the PPD never leaves that folder.
bool helpPageExists(const platform::BundleInfo& bundle, const std::string& page) {
    if (page.find('/') != std::string::npos) return false;
    const auto folder = platform::pathForResource_ofType(bundle, "Help", "");
    return folder && std::filesystem::is_regular_file(*folder + "/" + page);
}

// Answers the dialog with a list of one panel, or with none when the PPD or the bundle lacks
// something the panel needs.
class WatermarkRSLWTRAVPDEPluginmrdak15 final : public platform::print::PDEPlugIn {
public:
    bool initWithBundle(const platform::BundleInfo& bundle) override {
        // The first bundle given is kept for the whole plug-in; a later call does not replace it.
        if (!pluginBundle()) pluginBundle() = bundle;
        return true;
    }

    std::optional<std::vector<std::unique_ptr<platform::print::PDEPanel>>>
    PDEPanelsForType_withHostInfo(const std::string& type, PDEPluginCallback* host) override {
        return guarded([&] { return panels(type, host); },
                       std::optional<std::vector<std::unique_ptr<platform::print::PDEPanel>>>());
    }

private:
    static std::optional<std::vector<std::unique_ptr<platform::print::PDEPanel>>> panels(
        const std::string& type, PDEPluginCallback* host) {
        // The order matters: the host is tested before it is asked for its PPD, and the bundle
        // before its identifier is read.
        if (type != platform::print::kPDEDialogType || host == nullptr ||
            host->ppdFile() == nullptr || !pluginBundle() ||
            pluginBundle()->identifier != kBundleIdentifier) {
            return std::nullopt;
        }
        const auto parts = settingParts(host->ppdFile());
        if (!parts) return std::nullopt;
        const std::string nib = kNibPrefix + parts->first;
        // The help page, the nib in the bundle and the registered layout must all be there. A
        // setting that names an unknown product therefore gives no panel rather than an empty one.
        if (!helpPageExists(*pluginBundle(), "WatermarkMain_" + parts->second + ".htm") ||
            !platform::pathForResource_ofType(*pluginBundle(), nib, "nib") ||
            !platform::ui::hasLayout(nib)) {
            return std::nullopt;
        }
        auto panel = std::make_unique<WatermarkPanelOfDialog>(host, nib);
        // The rows that registered the layouts also give the product's type, which is set before
        // the panel is handed over.
        for (const WatermarkProduct& row : kWatermarkProducts) {
            if (parts->first == row.name) {
                panel->panel().SetProductsType(row.type);
                break;
            }
        }
        // Filled by push_back because an initializer list would have to copy the unique_ptr.
        std::vector<std::unique_ptr<platform::print::PDEPanel>> result;
        result.push_back(std::move(panel));
        return result;
    }
};

}  // namespace
}  // namespace trav::watermark

// Stands outside the namespaces, so the class is given with its full name.
MFP_PDE_PLUGIN_FACTORY(WatermarkRSLWTRAVPDEPluginmrdak15,
                       trav::watermark::WatermarkRSLWTRAVPDEPluginmrdak15)
