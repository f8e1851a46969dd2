// The image-options plug-in's factory and panel on variants of the fixture PPD, through the
// host's dialog opened on a fixture printer: when a panel is offered, the product table, the
// constraint table from the PPD or its cache file, the colour mode's constraints, a list whose
// option the PPD lacks, and the settings written once per print.
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "VRT-CocoaPDE/ImageOptionsPDE/CPPDChecker.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionKeywords.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelFields.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEPluginmrdak15.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/testing/ImageOptionsPanelFixture.h"
#include "VRT-CocoaPDE/TRAVFramework/CQuickXPPD.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/FixtureDialogCallback.h"
#include "platform/ui/controls/PopUpButton.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace trav::imageoptions {
namespace {

namespace fs = std::filesystem;
using Panel = ImageOptionsRSLWTRAVPDEmrdak15;
using ImageOptionsPanel = ImageOptionsPanelFixture;

// Every entry of the table, as (key, group, option, choice), over the PPD's choices.
std::multiset<std::tuple<std::string, int, int, int>> entriesOf(ppd_file_t* ppd,
                                                                const ConstraintMultimap& table) {
    std::multiset<std::tuple<std::string, int, int, int>> entries;
    for (ppd_option_t* o = ppdFirstOption(ppd); o != nullptr; o = ppdNextOption(ppd)) {
        for (int c = 0; c < o->num_choices; ++c) {
            const std::string key = std::string(o->keyword) + ":" + o->choices[c].choice;
            table.anyValue(o->keyword, o->choices[c].choice, [&](const x_constraints& v) {
                entries.emplace(key, v.groupIndex, v.optionIndex, v.choiceIndex);
                return false;
            });
        }
    }
    return entries;
}

TEST_F(ImageOptionsPanel, FactoryOffersThePanelOnlyForItsDialogAPPDAndPresentResources) {
    // A bundle without the help page and one without the interface file.
    const fs::path noHelp = folder_ / "nohelp.plugin", noLayout = folder_ / "nolayout.plugin";
    for (const fs::path& copy : {noHelp, noLayout}) {
        fs::copy(bundle_.path, copy, fs::copy_options::recursive);
    }
    fs::remove(noHelp / "Contents/Resources/Help/Graphics_Default00.htm");
    fs::remove(noLayout / "Contents/Resources/ZRImageOptions_Default00.nib");
    struct Case {
        const char* name;
        const char* settings;  // none: no attribute
        std::string type;
        std::string bundlePath;
        bool offered;
        std::int32_t pdeType;
        std::string layout;
    } const cases[] = {
        {"default", "Default00-Default00", std::string(platform::print::kPDEDialogType), "", true,
         0, "ZRImageOptions_Default00"},
        {"selvane", "Selvane00-Selvane00", std::string(platform::print::kPDEDialogType), "", true,
         4, "ZRImageOptions_Selvane00"},
        {"other dialog", "Default00-Default00", "6E8B9E6F-0000-0000-0000-000000000000", "", false,
         0, ""},
        {"no attribute", nullptr, std::string(platform::print::kPDEDialogType), "", false, 0, ""},
        {"unknown layout", "Default07-Default00", std::string(platform::print::kPDEDialogType), "",
         false, 0, ""},
        {"no help page", "Default00-Default00", std::string(platform::print::kPDEDialogType),
         noHelp.string(), false, 0, ""},
        {"no layout file", "Default00-Default00", std::string(platform::print::kPDEDialogType),
         noLayout.string(), false, 0, ""},
    };
    for (const Case& c : cases) {
        trav::testing::FixtureDialogCallback host;
        std::string why;
        ASSERT_TRUE(host.open(variant(c.name, c.settings), &why)) << why;
        // The kept bundle is the first one the dialog gave: a new principal object per case.
        ImageOptionsRSLWTRAVPDEPluginmrdak15 plugIn;
        // Bundles are kept once per process: the copies are served by pointing the kept one's
        // files at them.
        const std::string resources = bundle_.path;
        if (!c.bundlePath.empty()) {
            fs::rename(resources, folder_ / "kept.plugin");
            fs::create_directory_symlink(c.bundlePath, resources);
        }
        auto panels = plugIn.PDEPanelsForType_withHostInfo(c.type, &host);
        if (!c.bundlePath.empty()) {
            fs::remove(resources);
            fs::rename(folder_ / "kept.plugin", resources);
        }
        ASSERT_EQ(panels.has_value(), c.offered) << c.name;
        if (!c.offered) continue;
        auto* panel = static_cast<Panel*>(panels->front().get());
        EXPECT_EQ(panel->getPDEType(), c.pdeType) << c.name;
        EXPECT_EQ(panel->getPDENibFileNamePrintType(), c.layout) << c.name;
        EXPECT_EQ(panel->panelName(), "Image Options");
    }
    trav::testing::FixtureDialogCallback withoutPPD;
    EXPECT_FALSE(plugIn_.PDEPanelsForType_withHostInfo(std::string(platform::print::kPDEDialogType),
                                                       &withoutPPD));
}

TEST_F(ImageOptionsPanel, PanelTypeOutsideTheProductTableIsTheFirstRow) {
    trav::testing::FixtureDialogCallback host;
    auto panel = panelFor(host, variant("types", "Default00-Default00"));
    ASSERT_TRUE(panel);
    for (const auto& [given, kept] : {std::pair{-1, 0}, {6, 0}, {5, 5}, {3, 3}, {-7, 0}}) {
        panel->setPDEType(given);
        EXPECT_EQ(panel->getPDEType(), kept) << given;
        EXPECT_NE(panel->getPDENibFileNamePrintType(), nullptr);
    }
}

TEST_F(ImageOptionsPanel, TableFromTheKeywordsEqualsTheCacheSectionWrittenForThem) {
    const std::string plain = variant("plain", "Default00-Default00");
    const std::string cache = (folder_ / "io.cdf").string();
    {
        ppd_file_t* ppd = ppdOpenFile(plain.c_str());
        ASSERT_NE(ppd, nullptr);
        const std::vector<std::string> keywords(::imageoptions::kImageOptionKeywords.begin(),
                                                ::imageoptions::kImageOptionKeywords.end());
        const x_PDEConstr sections[] = {{"ImageOptionPDETiger", &keywords}, {}};
        ConstraintMultimap scratch;
        std::ofstream out(cache, std::ios::binary);
        CQuickXPPD writer(ppd, &scratch, sections, plain.c_str());
        out << writer;
        ppdClose(ppd);
    }
    trav::testing::FixtureDialogCallback fromPPD, fromCache;
    auto built = openedPanel(fromPPD, plain);
    auto read = openedPanel(fromCache, variant("cached", "Default00-Default00", "",
                                               "*ZRXCDFSetting: \"" + cache + "\"\n"));
    ASSERT_TRUE(built && read);
    const auto entries = entriesOf(fromPPD.ppdFile(), *built->Getxppd());
    EXPECT_FALSE(entries.empty());
    EXPECT_EQ(entries, entriesOf(fromCache.ppdFile(), *read->Getxppd()));
    EXPECT_TRUE(read->constraintCacheSupported());
}

TEST_F(ImageOptionsPanel, MissingCacheFileGivesAnEmptyTableAndNoCacheSupport) {
    trav::testing::FixtureDialogCallback host;
    auto panel =
        openedPanel(host, variant("missing", "Default00-Default00", "",
                                  "*ZRXCDFSetting: \"" + (folder_ / "none.cdf").string() + "\"\n"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->Getxppd()->empty());
    EXPECT_FALSE(panel->constraintCacheSupported());
}

TEST_F(ImageOptionsPanel, BlackDisablesTheSettingsTheCorrectionsAndTheirTitles) {
    using namespace ::imageoptions;
    // The table names exactly these for the second choice, and nothing for the first.
    std::set<std::int32_t> listed;
    for (auto id = kColorModeConstraints.disableTable[1]; *id != nullptr; ++id) listed.insert(**id);
    EXPECT_EQ(listed, (std::set<std::int32_t>{1041, 1042, 105, 106, 107, 108, 206, 207, 208}));
    EXPECT_EQ(kColorModeConstraints.disableTable[0], nullptr);

    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("black", "Default00-Default00"));
    ASSERT_TRUE(panel);
    GPPDListCtrlTRAV* colorMode = panel->getcolormodePopupList();
    auto& items = *dynamic_cast<platform::ui::PopUpButton*>(colorMode->GetControlPtr());
    auto disabled = [&](std::int32_t tag) {
        return panel->GetPanelControl(&tag)->constrainCount() > 0;
    };
    EXPECT_TRUE(panel->IsColorModeAvailable());
    items.setCurrentIndex(1);
    colorMode->RequestControlAction(&items);
    // The colour mode's change also puts the screen back to its default.
    EXPECT_EQ(host.requests(),
              (std::vector<std::string>{"ZRColorMode=Black", "ZREngineScreen=Auto"}));
    for (std::int32_t tag : {kImageTypeListTag, kImageTypeTitleTag, kRGBCorrectionTitleTag}) {
        EXPECT_TRUE(disabled(tag)) << tag;
    }
    EXPECT_FALSE(panel->IsColorModeAvailable());
    // Smooth screening conflicts with black: its item is disabled without a rebuild.
    auto& screen =
        *dynamic_cast<platform::ui::PopUpButton*>(panel->getscreenList()->GetControlPtr());
    EXPECT_FALSE(screen.isItemEnabledAtIndex(1));
    items.setCurrentIndex(0);
    colorMode->RequestControlAction(&items);
    for (std::int32_t tag : {kImageTypeListTag, kImageTypeTitleTag, kRGBCorrectionTitleTag}) {
        EXPECT_FALSE(disabled(tag)) << tag;
    }
    EXPECT_TRUE(screen.isItemEnabledAtIndex(1));
}

TEST_F(ImageOptionsPanel, ListWhoseOptionThePPDLacksStaysHiddenWithItsTitle) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("noimagetype", "Default00-Default00", "ZRRGBImageType"));
    ASSERT_TRUE(panel);
    GPPDListCtrlTRAV* list = panel->getimageTypePopupList();
    EXPECT_FALSE(list->PPDKeyIsExist());
    EXPECT_TRUE(list->GetControlPtr()->isHidden());
    const std::int32_t titleTag = ::imageoptions::kImageTypeTitleTag;
    QWidget* title = panel->GetPanelControl(&titleTag)->GetControlPtr();
    EXPECT_TRUE(title->isHidden());
    list->Show();
    EXPECT_TRUE(list->GetControlPtr()->isHidden());
    EXPECT_TRUE(title->isHidden());
    // Reported absent: with every other option reported present no product type matches,
    // while the full set gives type 5.
    auto& checker = ::imageoptions::CPPDChecker::Instance();
    for (const char* keyword : ::imageoptions::kProductTypeKeywords) {
        if (std::string(keyword) != ::imageoptions::kRGBImageType) checker.AddCheck(keyword, true);
    }
    EXPECT_FALSE(checker.RunCheck());
    checker.AddCheck(::imageoptions::kRGBImageType, true);
    EXPECT_TRUE(checker.RunCheck());
    EXPECT_EQ(checker.result(), 5);
}

TEST_F(ImageOptionsPanel, PrintThenSaveWritesTheSettingsOnce) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("once", "Default00-Default00"));
    ASSERT_TRUE(panel);
    GPPDListCtrlTRAV* colorMode = panel->getcolormodePopupList();
    auto& items = *dynamic_cast<platform::ui::PopUpButton*>(colorMode->GetControlPtr());
    items.setCurrentIndex(1);
    colorMode->RequestControlAction(&items);
    host.requests().clear();
    EXPECT_TRUE(panel->shouldPrint());
    // Every list whose value changed since it was filled: also the image type, whose marked
    // default was shown on opening; the RGB correction and the colour balance window's density
    // stepper report on every write.
    EXPECT_EQ(host.requests(),
              (std::vector<std::string>{"ZRColorMode=Black", "ZRRGBImageType=Mixed",
                                        "ZRRGBCorrection=Auto", "ZRColorDensityCyanLow=0"}));
    host.requests().clear();
    colorMode->setValueDidChange(true);
    EXPECT_TRUE(panel->saveValuesAndReturnError(nullptr));
    EXPECT_TRUE(host.requests().empty());
    // The next save, without a print before it, writes them.
    EXPECT_TRUE(panel->saveValuesAndReturnError(nullptr));
    EXPECT_EQ(host.requests(),
              (std::vector<std::string>{"ZRColorMode=Black", "ZRRGBCorrection=Auto",
                                        "ZRColorDensityCyanLow=0"}));
}

}  // namespace
}  // namespace trav::imageoptions
