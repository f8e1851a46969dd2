// The print-type panel: the factory's choice, the keys a print writes, the remembered values,
// and the job-type list over the printer's storage options.
#include <fstream>

#include "VRT-CocoaPDE/AccountPDE/PanelChoice.h"
#include "VRT-CocoaPDE/AccountPDE/PrintAccountRSLWTRAVPDEPlugInmrdak15.h"
#include "VRT-CocoaPDE/AccountPDE/testing/PrintTypeFixture.h"
#include "platform/ui/controls/PopUpButton.h"

namespace trav::account {
namespace {

using PrintTypePanel = PrintTypeFixture;

// Checks the print-type panel from the PPD to the print settings. Small PPD texts decide whether
// the factory offers a panel and which job types are enabled; the panel is then opened with seeded
// values, and shouldPrint() writes the job keys and the remembered ones that the tests compare.
// Job types are numbered from 1 in the settings and from 0 in the list. Values for the panel to
// read on opening must be seeded through open(), before it restores them.
const std::string kHardDisk = std::string(
    "*OpenUI *ZRHardDisk/Hard Disk: PickOne\n"
    "*OrderDependency: 30 AnySetup *ZRHardDisk\n"
    "*DefaultZRHardDisk: HardDisk\n"
    "*ZRHardDisk HardDisk/Hard Disk: \"\"\n"
    "*ZRHardDisk RAMDisk/RAM Disk: \"\"\n"
    "*ZRHardDisk None/None: \"\"\n"
    "*CloseUI: *ZRHardDisk\n");

// Each PPD is judged twice, by ChoosePrintTypePanel() and by the factory, and both must agree.
// "Default02-Main" gives type 2, while changing either half of the setting ("Default02-Gone",
// "Missing-Main") leaves the panel out, as does *ZRXEnablePrintType "False" beside a good setting.
TEST_F(PrintTypePanel, FactoryOffersThePanelAsThePPDAllows) {
    const struct {
        const char* lines;
        bool offered;
        int type;
        bool pdfFamily;
    } cases[] = {
        {"*ZRXPrintTypeSettings: \"Default02-Main\"\n", true, 2, false},
        {"*ZRXPrintTypeSettings: \"Selvane00-Main\"\n*ZRDeviceModel: \"Selvane\"\n", true, 4, true},
        {"*ZRXEnablePrintType: \"False\"\n*ZRXPrintTypeSettings: \"Default02-Main\"\n", false, 0,
         false},
        {"*ZRXPrintTypeSettings: \"Default02-Gone\"\n", false, 0, false},
        {"*ZRXPrintTypeSettings: \"Missing-Main\"\n", false, 0, false},
        {"", false, 0, false},
    };
    ::account::PrintAccountRSLWTRAVPDEPlugInmrdak15 factory;
    factory.initWithBundle(bundle.info());
    for (const auto& c : cases) {
        trav::testing::PPDFixture ppd(trav::testing::PPDHeader() + c.lines);
        const auto choice = ::account::ChoosePrintTypePanel(ppd.ppd(), bundle.info());
        ASSERT_EQ(choice.has_value(), c.offered) << c.lines;
        if (choice) {
            EXPECT_EQ(choice->panelType, c.type) << c.lines;
            EXPECT_EQ(choice->otherDriverFamily, c.pdfFamily) << c.lines;
        }
        ::account::testing::AccountTestHost dialog(ppd.ppd());
        // The factory answers with no value at all, not with an empty list, when it has no panel
        // to offer.
        const auto panels = factory.PDEPanelsForType_withHostInfo(
            std::string(platform::print::kPDEDialogType), &dialog);
        ASSERT_EQ(panels.has_value(), c.offered) << c.lines;
        if (panels) {
            ASSERT_EQ(panels->size(), 1u);
            EXPECT_EQ((*panels)[0]->panelKind(), "com.korvalen.nd.trav15.pde.PrintTypeKind");
            EXPECT_EQ((*panels)[0]->panelName(), "Print Type");
        }
    }
    // Both panels, job accounting first.
    trav::testing::PPDFixture both(trav::testing::PPDHeader() +
                                   "*ZRXAccountingSettings: \"Printer00-Main\"\n"
                                   "*ZRXPrintTypeSettings: \"Default01-Main\"\n");
    ::account::testing::AccountTestHost dialog(both.ppd());
    const auto panels = factory.PDEPanelsForType_withHostInfo(
        std::string(platform::print::kPDEDialogType), &dialog);
    // Stops the test here if there is no value, since the lines below dereference it.
    ASSERT_TRUE(panels.has_value());
    ASSERT_EQ(panels->size(), 2u);
    EXPECT_EQ((*panels)[0]->panelKind(), "com.korvalen.nd.trav15.pde.AccountKind");
    EXPECT_EQ((*panels)[1]->panelKind(), "com.korvalen.nd.trav15.pde.PrintTypeKind");
}

TEST_F(PrintTypePanel, ProductTypeOutsideTheTableIsTypeZero) {
    // 6 and -1 lie just outside the accepted range and 99 far outside; all fall back to type 0 and
    // its nib, while 5, checked below, still has a nib of its own.
    for (int type : {6, -1, 99}) {
        PrintTypeRSLWTRAVPDEmrdak15 made;
        made.setPDEType(type);
        EXPECT_EQ(made.getPDEType(), 0) << type;
        EXPECT_STREQ(made.getPDENibFileNamePrintType(), "ZRPrintType_Default00") << type;
    }
    PrintTypeRSLWTRAVPDEmrdak15 made;
    made.setPDEType(5);
    EXPECT_STREQ(made.getPDENibFileNamePrintType(), "ZRPrintType_Custom00");
}

TEST_F(PrintTypePanel, PrintWritesTheProductTypeAndThePanelValues) {
    // The type comes from this argument through setPDEType(), not from the PPD, whose setting
    // still reads "Default01-Main"; hence the "3" expected in the job.
    open(printTypePPD(kHardDisk), 3);
    EXPECT_TRUE(panel->shouldPrint());
    EXPECT_EQ(ticketOr("PrintTypeProductTypeTicketKey"), "3");
    EXPECT_EQ(ticketOr("PrintTypeTicketKey"), "1");
    EXPECT_EQ(ticketOr("DocumentNameTypeTicketKey"), "1");
    EXPECT_EQ(ticketOr("DocumentNameTicketKey"), "");
    EXPECT_EQ(ticketOr("PrintTypeUserNameTicketKey"), "");
    // shouldPrint() also stores the choices under the printer's own keys, from which a later
    // opening restores them.
    EXPECT_EQ(*remembered("PrintTypeReference"), "1");
    EXPECT_EQ(*remembered("DocumentNameTypeReference"), "1");

    // A printer of the PDF-driver family: no job-type list, the product type alone.
    open(printTypePPD(kHardDisk + "*ZRDeviceModel: \"Selvane\"\n"), 4, true);
    EXPECT_EQ(panel->getPrintTypeListCtrlPtr(), nullptr);
    EXPECT_TRUE(panel->shouldPrint());
    EXPECT_EQ(ticketOr("PrintTypeProductTypeTicketKey"), "4");
    // The keys must be absent, not merely empty, so the pointer is tested. open() made a new host,
    // so nothing is left from the first half.
    for (const char* name : {"PrintTypeTicketKey", "DocumentNameTypeTicketKey",
                             "DocumentNameTicketKey", "PrintTypeUserNameTicketKey"})
        EXPECT_EQ(ticket(name), nullptr) << name;
}

// One quote, slash, comma or backslash turns the whole name into decimal character codes, each
// after a slash: "/x" becomes "/47/120", 47 being the slash and 120 the x. Names without such a
// character, the empty one included, are written as they are.
TEST_F(PrintTypePanel, UserNameIsEscapedWhereThePrinterNeedsIt) {
    const struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"O'Neil", "/79/39/78/101/105/108"}, {"/x", "/47/120"}, {"a,b", "/97/44/98"},
        {"back\\", "/98/97/99/107/92"},      {"ann", "ann"},    {"", ""},
    };
    for (const auto& c : cases) {
        open(printTypePPD(kHardDisk), 1, false, [&](platform::print::PrintSettings& settings) {
            remember(settings, "PrintTypeUserNameReference", c.name);
        });
        EXPECT_TRUE(panel->shouldPrint());
        EXPECT_EQ(ticketOr("PrintTypeUserNameTicketKey"), c.written) << c.name;
        // The remembered form stays the plain text.
        EXPECT_EQ(*remembered("PrintTypeUserNameReference"), c.name);
    }
}

// A stored "0" or "x" leaves the number already held in the block: held 2 reads as 2, held 1 as 1.
// Only a usable number replaces it, as "2" does over a held 1.
TEST_F(PrintTypePanel, RememberedDocumentNameTypeThatIsNoNumberReadsAsOne) {
    const struct {
        const char* stored;
        std::int32_t held;
        std::int32_t read;
    } cases[] = {{"0", 1, 1}, {"x", 1, 1}, {"0", 2, 2}, {"x", 2, 2}, {"2", 1, 2}, {"1", 2, 1}};
    open(printTypePPD(kHardDisk));
    for (const auto& c : cases) {
        remember(host->settings(), "DocumentNameTypeReference", c.stored);
        std::uint8_t block[4] = {};
        SetBlockNumber(block, c.held);
        // Zeros show that the backup data is not taken either: no case expects 0.
        const std::uint8_t fallback[4] = {};
        EXPECT_TRUE(
            panel
                ->SetPreferenceToPrintTypeDataBlk_DefaultValueLength_preferenceKey_DestinationPrinter_BackupData_ControlType(
                    block, 4, "com.korvalen.nd.kqm.printsettings.DocumentNameTypeReference", "T",
                    fallback, 0));
        EXPECT_EQ(BlockNumber(block), c.read) << c.stored << " " << c.held;
    }
    std::uint8_t block[4] = {};
    // With 2 as the control type the call reports false, where 0 above reports true even for text
    // that is no number.
    EXPECT_FALSE(
        panel
            ->SetPreferenceToPrintTypeDataBlk_DefaultValueLength_preferenceKey_DestinationPrinter_BackupData_ControlType(
                block, 4, "k", "T", block, 2));
}

// The enabled state of the three items: normal, secure, sample.
std::string enabledItems(QComboBox& box) {
    // The cast needs a list that really is a PopUpButton, since QComboBox has no such query for an
    // item's state. "100" means that only the first item can be chosen.
    auto& popup = static_cast<platform::ui::PopUpButton&>(box);
    std::string shown;
    for (int index = 0; index < popup.count(); ++index)
        shown += popup.isItemEnabledAtIndex(index) ? '1' : '0';
    return shown;
}

// Builds a PPD option whose default is `marked`; open() marks defaults, so this is the choice the
// panel sees. The choices are written as given, so `marked` has to be among them.
std::string diskOption(const char* type, const char* option, const char* marked,
                       std::initializer_list<const char*> choices) {
    std::string text = std::string("*OpenUI *") + option + "/Disk: " + type + "\n" +
                       "*OrderDependency: 30 AnySetup *" + option + "\n" + "*Default" + option +
                       ": " + marked + "\n";
    for (const char* choice : choices)
        text += std::string("*") + option + " " + choice + ": \"\"\n";
    return text + "*CloseUI: *" + option + "\n";
}

// Secure and sample print are greyed out only when a storage option is there and says no. A hard
// disk of "None" or "False" gives "100", but a RAM disk of "True" or *ZRPTSecurePrintDefault
// "True" brings back "111", as does a PPD with no storage option.
TEST_F(PrintTypePanel, JobTypeListFollowsTheStorageOptions) {
    const std::string ramTrue = diskOption("Boolean", "ZRRAMDisk", "True", {"True", "False"});
    const std::string ramFalse = diskOption("Boolean", "ZRRAMDisk", "False", {"True", "False"});
    const std::string boolFalse = diskOption("Boolean", "ZRHardDisk", "False", {"True", "False"});
    const struct {
        std::string lines;
        const char* enabled;
    } cases[] = {
        {diskOption("PickOne", "ZRHardDisk", "None", {"None", "HardDisk", "RAMDisk"}), "100"},
        {diskOption("PickOne", "ZRHardDisk", "HardDisk", {"None", "HardDisk", "RAMDisk"}), "111"},
        {diskOption("PickOne", "ZRHardDisk", "RAMDisk", {"None", "HardDisk", "RAMDisk"}), "111"},
        {diskOption("PickOne", "ZRHardDisk", "Other", {"None", "Other"}), "111"},
        {boolFalse + ramFalse, "100"},
        {boolFalse + ramTrue, "111"},
        {boolFalse, "100"},
        {diskOption("Boolean", "ZRHardDisk", "True", {"True", "False"}), "111"},
        {diskOption("PickOne", "ZRHardDisk", "None", {"None", "HardDisk"}) +
             "*ZRPTSecurePrintDefault: \"True\"\n",
         "111"},
        {"", "111"},
    };
    for (const auto& c : cases) {
        open(printTypePPD(c.lines));
        EXPECT_EQ(enabledItems(list(view(), 101)), c.enabled) << c.lines;
        // Greyed-out items stay in the list, so the indexes keep their meaning.
        EXPECT_EQ(list(view(), 101).count(), 3) << c.lines;
    }
}

TEST_F(PrintTypePanel, RememberedTypeThatIsGreyedOutIsShownAndStoredAsNormal) {
    const std::string none = diskOption("PickOne", "ZRHardDisk", "None", {"None", "HardDisk"});
    for (const char* stored : {"2", "4", "5", "9"}) {
        // Type 2 is refused only where the disk is "None"; 4, 5 and 9 have no item among the three
        // and are refused even with a hard disk.
        open(printTypePPD(stored[0] == '2' ? none : kHardDisk), 1, false,
             [&](platform::print::PrintSettings& settings) {
                 remember(settings, "PrintTypeReference", stored);
             });
        EXPECT_EQ(list(view(), 101).currentIndex(), 0) << stored;
        EXPECT_TRUE(panel->shouldPrint());
        EXPECT_EQ(ticketOr("PrintTypeTicketKey"), "1") << stored;
        // Printing overwrites the refused number, so it does not come back at the next opening.
        EXPECT_EQ(*remembered("PrintTypeReference"), "1") << stored;
    }
    // An enabled remembered type is kept.
    open(printTypePPD(kHardDisk), 1, false, [&](platform::print::PrintSettings& settings) {
        remember(settings, "PrintTypeReference", "3");
    });
    // Remembered type 3 is the third item, index 2.
    EXPECT_EQ(list(view(), 101).currentIndex(), 2);
}

TEST_F(PrintTypePanel, SetupButtonIsDisabledForNormalPrint) {
    open(printTypePPD(kHardDisk));
    // No type is remembered, so the panel opens on normal print, which leaves the set-up button
    // disabled.
    EXPECT_FALSE(tagged(view(), 103)->isEnabled());
    // The help page follows the PPD's help part.
    EXPECT_TRUE(panel->shouldShowHelp() == false);
}

}  // namespace
}  // namespace trav::account
