/*
 * Checks the print settings, the page format and the session through the same plain functions that
 * plug-ins call. Each test builds its objects on the stack and passes their addresses as handles,
 * so neither a printer nor a PPD file is needed. Both the status and the out value are checked, as
 * are refused calls.
 */
#include "platform/print/PrintCore.h"

#include <gtest/gtest.h>

namespace platform::print {
namespace {

TEST(PrintSettings, KeepsFirstSetOrderAndHonoursTheLock) {
    PrintSettings settings;
    ASSERT_EQ(PMPrintSettingsSetValue(&settings, "b", "1", false), kPMNoError);
    // Only this entry is locked; the next calls show that "b" can still change while "a" can be
    // neither replaced nor removed.
    ASSERT_EQ(PMPrintSettingsSetValue(&settings, "a", "2", true), kPMNoError);
    ASSERT_EQ(PMPrintSettingsSetValue(&settings, "b", "3", false), kPMNoError);
    EXPECT_EQ(PMPrintSettingsSetValue(&settings, "a", "4", false), kPMKeyLocked);
    EXPECT_EQ(PMPrintSettingsSetValue(&settings, "a", std::nullopt, false), kPMKeyLocked);
    ASSERT_EQ(settings.entries().size(), 2u);
    // "b" was set first and keeps its place although its value was replaced after "a" came in.
    EXPECT_EQ(settings.entries()[0].key, "b");
    EXPECT_EQ(settings.entries()[0].value, "3");
    std::string value;
    EXPECT_EQ(PMPrintSettingsGetValue(&settings, "a", &value), kPMNoError);
    // The refused calls above left the first value in place.
    EXPECT_EQ(value, "2");

    EXPECT_EQ(PMPrintSettingsSetValue(&settings, "b", std::nullopt, false), kPMNoError);
    EXPECT_EQ(PMPrintSettingsGetValue(&settings, "b", &value), kPMKeyNotFound);
    EXPECT_EQ(PMPrintSettingsSetValue(&settings, "", "x", false), kPMInvalidParameter);
    EXPECT_EQ(PMPrintSettingsGetValue(nullptr, "a", &value), kPMInvalidParameter);
}

TEST(PageFormat, PaperRectFollowsTheOrientation) {
    PageFormat format;
    // US Letter with the imageable area 18 36 594 774.
    format.setPaper(612, 792, 18, 36, 594, 774);
    PMRect rect;
    ASSERT_EQ(PMGetUnadjustedPaperRect(&format, &rect), kPMNoError);
    // The imageable area ends at 774 of 792, so the paper begins 18 points above the origin.
    EXPECT_DOUBLE_EQ(rect.top, -18);
    EXPECT_DOUBLE_EQ(rect.left, -18);
    EXPECT_DOUBLE_EQ(rect.bottom - rect.top, 792);
    EXPECT_DOUBLE_EQ(rect.right - rect.left, 612);

    // 0 and 5 lie just outside the accepted range of 1 to 4.
    EXPECT_FALSE(format.setOrientation(0));
    EXPECT_FALSE(format.setOrientation(5));
    ASSERT_TRUE(format.setOrientation(kPMReverseLandscape));
    PMOrientation orientation;
    ASSERT_EQ(PMGetOrientation(&format, &orientation), kPMNoError);
    EXPECT_EQ(orientation, kPMReverseLandscape);
    ASSERT_EQ(PMGetUnadjustedPaperRect(&format, &rect), kPMNoError);
    // In landscape the height and width change places: 612 high and 792 wide.
    EXPECT_DOUBLE_EQ(rect.bottom - rect.top, 612);
    EXPECT_DOUBLE_EQ(rect.right - rect.left, 792);
}

TEST(PrintSession, AnswersItsPrinterDataAndDestination) {
    PrintSession session;
    PMPrinter printer = nullptr;
    // A new session has a printer record with an empty name, which counts as no printer.
    EXPECT_EQ(PMSessionGetCurrentPrinter(&session, &printer), kPMKeyNotFound);
    EXPECT_EQ(PMPrinterGetID(nullptr), "");
    session.setCurrentPrinter({"T", "ipp://fax.example:631/ipp/print"});
    ASSERT_EQ(PMSessionGetCurrentPrinter(&session, &printer), kPMNoError);
    EXPECT_EQ(PMPrinterGetID(printer), "T");
    std::string uri;
    ASSERT_EQ(PMPrinterCopyDeviceURI(printer, &uri), kPMNoError);
    EXPECT_EQ(uri, "ipp://fax.example:631/ipp/print");
    // A record outside any session works too, since the function looks at nothing but the record.
    PrinterRecord withoutUri{"U", ""};
    EXPECT_EQ(PMPrinterCopyDeviceURI(&withoutUri, &uri), kPMKeyNotFound);

    PMSessionData data;
    EXPECT_EQ(PMSessionGetDataFromSession(&session, kPMPPDReference, &data), kPMKeyNotFound);
    // Any distinct address will do as a PPD handle: it is stored and compared here, not read
    // through.
    auto* ppd = reinterpret_cast<ppd_file_s*>(&session);
    session.setData(std::string(kPMPPDReference), ppd);
    ASSERT_EQ(PMSessionGetDataFromSession(&session, kPMPPDReference, &data), kPMNoError);
    EXPECT_EQ(std::get<ppd_file_s*>(data), ppd);

    PrintSettings settings;
    PMDestinationType type = kPMDestinationInvalid;
    // A null settings handle is refused although the type is kept in the session.
    EXPECT_EQ(PMSessionGetDestinationType(&session, nullptr, &type), kPMInvalidParameter);
    session.setDestinationType(kPMDestinationPreview);
    ASSERT_EQ(PMSessionGetDestinationType(&session, &settings, &type), kPMNoError);
    EXPECT_EQ(type, kPMDestinationPreview);
}

}  // namespace
}  // namespace platform::print
