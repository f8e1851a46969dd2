/*
 * Checks that settings kept for one printer come back for that printer only, without the password
 * keys, and that any id gives a usable domain name. Each round trip goes through a temporary user
 * library, and the stored file is also read with a separate program, so that a filter working only
 * on restoring would not be enough.
 */
#include "platform/print/PrinterMemory.h"

#include <gtest/gtest.h>

#include "platform/defaults/UserDefaults.h"
#include "platform/print/testing/PrintTestSupport.h"
#include "platform/spawn/ChildProcess.h"

namespace platform::print {
namespace {

TEST(PrinterMemory, SettingsComeBackForTheSamePrinterWithoutPasswords) {
    testsupport::TemporaryUserLibrary library;
    PrintSettings settings;
    settings.set("com.korvalen.nd.kqm.printsettings.WMARKOnlyFirstTicket", "1", false);
    settings.set("TWMARKOnlyFirstCboxReference", "1", false);
    // In this key the word is at the end, in the next one in the middle; both have to be dropped.
    settings.set("com.korvalen.nd.o.print.printsettings.DFaxPassword", "c2VjcmV0", false);
    settings.set("TJBAUserPasswordTicket", "cXRy", false);
    ASSERT_TRUE(keepPrinterMemory("T", settings));

    PrintSettings same;
    ASSERT_TRUE(restorePrinterMemory("T", same));
    ASSERT_NE(same.find("TWMARKOnlyFirstCboxReference"), nullptr);
    EXPECT_EQ(*same.find("com.korvalen.nd.kqm.printsettings.WMARKOnlyFirstTicket"), "1");
    EXPECT_EQ(same.find("com.korvalen.nd.o.print.printsettings.DFaxPassword"), nullptr);
    EXPECT_EQ(same.find("TJBAUserPasswordTicket"), nullptr);

    PrintSettings other;
    // A printer with no memory gives false and leaves the settings as they were.
    EXPECT_FALSE(restorePrinterMemory("U", other));
    EXPECT_TRUE(other.entries().empty());

    // What an outside reader of the kept file sees.
    const auto path = defaults::persistentDomainPath(printerMemoryDomain("T"));
    ASSERT_TRUE(path);
    const auto shown = spawn::runCapturingOutput("/usr/bin/plistutil", {"-i", *path},
                                                 std::chrono::seconds(10), 1 << 20);
    ASSERT_EQ(shown.exitStatus, 0);
    EXPECT_NE(shown.output.find("WMARKOnlyFirstTicket"), std::string::npos);
    // This searches the whole listing, so the word may appear neither in a key nor in a value.
    EXPECT_EQ(shown.output.find("Password"), std::string::npos);
}

TEST(PrinterMemory, EachPrinterIdIsOnePlainFileName) {
    // In "../x" the first dot becomes %2E, the second is kept and the slash becomes %2F, so the id
    // cannot lead to another folder.
    const std::pair<const char*, const char*> cases[] = {
        {"T", "com.korvalen.nd.printdialoghost.printer.T"},
        {"../x", "com.korvalen.nd.printdialoghost.printer.%2E.%2Fx"},
        {"a b/c", "com.korvalen.nd.printdialoghost.printer.a%20b%2Fc"},
    };
    for (const auto& [id, domain] : cases) {
        EXPECT_EQ(printerMemoryDomain(id), domain);
        EXPECT_TRUE(defaults::persistentDomainPath(printerMemoryDomain(id)));
    }
}

}  // namespace
}  // namespace platform::print
