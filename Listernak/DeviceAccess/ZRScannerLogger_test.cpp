/*
 * Tests the logger's filter, its parsers, its two sources of settings and its choice of output.
 * Parsers and filter are checked through tables of cases, while output is checked by capturing
 * standard error or reading back a scratch file. Where a time stamp could matter, a fixed clock
 * makes the text predictable. Clock and environment are shared by the whole process, so the tests
 * that change them put them back at the end.
 */
#include "Listernak/DeviceAccess/ZRScannerLogger.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cf/testing/CFTestSupport.h"
#include "platform/clock/Clock.h"

namespace {

using Lstk::ZRScannerLogger;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A dictionary of one key and value (owned).
cftest::Owned<CFDictionaryRef> Settings(const char* key, CFTypeRef value) {
    // These callbacks make the dictionary retain its key and value, so the temporary key may go at
    // the end of its statement and the caller keeps its own reference to the value.
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(d, cftest::str(key).get(), value);
    return cftest::own(static_cast<CFDictionaryRef>(d));
}

cftest::Owned<CFNumberRef> Number(int value) {
    // CFNumberCreate reads the number through the pointer during the call, so the address of a
    // parameter will do.
    return cftest::own(CFNumberCreate(nullptr, kCFNumberIntType, &value));
}

// The library's defaults: ALL, INFO, no time stamps.
ZRScannerLogger DefaultLogger() { return ZRScannerLogger(Lstk::kCategoryAll, 160, false); }

TEST(ZRScannerLogger, FiltersByLevelAndCategory) {
    // The logger cannot be copied; the function's result is constructed directly in this variable.
    const ZRScannerLogger logger = DefaultLogger();
    // The last two hex digits of a code are its level: A0 is 160, C8 is 200 and 14 is 20. The
    // digits above are compared with the mask 0xF00, so 0x400A0 carries category 0x400 and passes.
    const struct {
        int code;
        bool written;
    } cases[] = {
        {0xF00A0, true},     // ALL, INFO
        {0xF00C8, true},     // ALL, SEVERE
        {0x400A0, true},     // GADFILE, INFO
        {0xF0014, false},    // TRACE is below the threshold
        {0x10000C8, false},  // APPLICATION lies outside 0xF00, whatever the level
        {0x000FF, false},    // no category: no level passes without one
    };
    for (const auto& c : cases) EXPECT_EQ(logger.IsEnable(c.code), c.written) << std::hex << c.code;
}

TEST(ZRScannerLogger, DefaultsWriteToStandardErrorWithoutTimeStamp) {
    // With the clock fixed, a stamp printed by mistake would be the same on each run, and the
    // exact comparison below would fail.
    const platform::FixedClock clock({1709251198, 0});
    platform::setClockForTesting(&clock);
    ZRScannerLogger logger = DefaultLogger();
    LogUtils::InitInfrastructure();
    // The logger is registered by address and is a local variable, so it must be removed again
    // before the test returns.
    LogUtils::AddLogger(&logger);
    // Capturing starts after the setup, so the comparison covers just the three messages. Of
    // these, the trace fails on its level and the application message on its category.
    CaptureStderr();
    LogUtils::Log(0xF00A0, "info %d\n", 1);
    LogUtils::Log(0xF0014, "trace\n");
    LogUtils::Log(0x10000C8, "application\n");
    EXPECT_EQ(GetCapturedStderr(), "info 1\n");
    LogUtils::RemoveLogger(&logger);
    // The clock object is local too, so the pointer to it must not stay installed after the test.
    platform::setClockForTesting(nullptr);
}

TEST(ZRScannerLogger, ParsesNamesAndNumbers) {
    // The three parsers share one signature, so a single table can hold cases for each of them.
    // The rows also fix what happens to unknown text: it is no error but gives its leading
    // integer, so "debug" and "YES" both end as 0.
    const struct {
        int (*parse)(const std::string&);
        const char* text;
        int value;
    } cases[] = {
        {ZRScannerLogger::ParserLevel, "DEBUG", 100},
        {ZRScannerLogger::ParserLevel, "SEVERE", 200},
        {ZRScannerLogger::ParserLevel, "DEBUG_FINER6", 40},
        {ZRScannerLogger::ParserLevel, "debug", 0},  // names are case-sensitive
        {ZRScannerLogger::ParserLevel, "42abc", 42},
        {ZRScannerLogger::ParserLevel, "", 0},
        {ZRScannerLogger::ParseCategory, "DEVICE,IMPORT,GADFILE", 0x700},
        {ZRScannerLogger::ParseCategory, "4095", 0xFFF},
        {ZRScannerLogger::ParseCategory, "DEVICE, IMPORT", 0x100},  // pieces are not trimmed
        {ZRScannerLogger::ParseCategory, "LOWLEVEL,256,APPLICATION", 0x10101},
        {ZRScannerLogger::ParseCategory, "FULL", 0xFFFFFF},
        {ZRScannerLogger::ParseCategory, "", 0},
        {ZRScannerLogger::ParseBoolean, "true", 1},
        {ZRScannerLogger::ParseBoolean, "yes", 1},
        {ZRScannerLogger::ParseBoolean, "on", 1},
        {ZRScannerLogger::ParseBoolean, "7", 7},
        {ZRScannerLogger::ParseBoolean, "false", 0},
        {ZRScannerLogger::ParseBoolean, "no", 0},
        {ZRScannerLogger::ParseBoolean, "YES", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.parse(c.text), c.value) << c.text;
}

TEST(ZRScannerLogger, PropertyListValuesOfEveryType) {
    // Each row expects the complete state afterwards, so a setting that changes a neighbour fails
    // too. The values are references the table owns, obtained by release, CFRetain or
    // CFDataCreate, and the loop takes them over one by one.
    const struct {
        const char* key;
        CFTypeRef value;
        int level, category;
        bool timeStamps;
    } cases[] = {
        {"LogLevel", cftest::str("SEVERE").release(), 200, 0xF00, false},
        {"LogLevel", Number(90).release(), 90, 0xF00, false},
        {"LogLevel", CFRetain(kCFBooleanTrue), 1, 0xF00, false},
        {"LogCategory", cftest::str("DEVICE,IMPORT,GADFILE").release(), 160, 0x700, false},
        {"LogCategory", Number(4095).release(), 160, 0xFFF, false},
        {"LogTimeStamp", CFRetain(kCFBooleanTrue), 160, 0xF00, true},
        {"LogTimeStamp", cftest::str("yes").release(), 160, 0xF00, true},
        {"LogTimeStamp", cftest::str("1").release(), 160, 0xF00, true},
        {"LogTimeStamp", Number(1).release(), 160, 0xF00, true},
        {"LogTimeStamp", cftest::str("false").release(), 160, 0xF00, false},
        {"LogTimeStamp", cftest::str("no").release(), 160, 0xF00, false},
        {"LogTimeStamp", cftest::str("0").release(), 160, 0xF00, false},
        {"LogLevel", CFDataCreate(nullptr, nullptr, 0), 160, 0xF00, false},  // ignored type
    };
    for (const auto& c : cases) {
        // Takes over the row's reference and releases it at the end of the pass, while the
        // dictionary made below holds a reference of its own.
        const auto owned = cftest::own(c.value);
        // A time-stamp case starts from the other value, so that a change shows.
        const bool stampCase = std::string(c.key) == "LogTimeStamp";
        // For a row expecting true the logger starts with false, and the other way round. Rows for
        // other keys start with false and must keep it.
        ZRScannerLogger logger(Lstk::kCategoryAll, 160, stampCase && !c.timeStamps);
        logger.SetupWithPropertyList(Settings(c.key, c.value).get());
        EXPECT_EQ(logger.LevelThreshold(), c.level) << c.key;
        EXPECT_EQ(logger.CategoryMask(), c.category) << c.key;
        EXPECT_EQ(logger.TimeStamps(), c.timeStamps) << c.key;
    }
    // Anything but a dictionary is ignored.
    ZRScannerLogger logger = DefaultLogger();
    // A bare string is a valid property list but has no keys; the threshold must stay at 160
    // although the text is a level name.
    logger.SetupWithPropertyList(cftest::str("SEVERE").get());
    EXPECT_EQ(logger.LevelThreshold(), 160);
}

TEST(ZRScannerLogger, SettersAnnounceTheNewValue) {
    ZRScannerLogger logger = DefaultLogger();
    CaptureStderr();
    logger.SetLevel(200);
    logger.SetCategory(0x700);
    logger.ShowTimeStamp(true);
    // The lines come in the order of the calls. The mask is printed as eight hex digits, so 0x700
    // appears as 00000700, and the raised threshold of 200 does not silence the later
    // announcements.
    EXPECT_EQ(GetCapturedStderr(),
              "ScannerLogger::SetLevel: 200\n"
              "ScannerLogger::SetCategory: 00000700\n"
              "ScannerLogger::ShowTimeStamp: 1\n");
}

TEST(ZRScannerLogger, TheSameLogFileTwiceAppends) {
    const cftest::ScratchFolder folder;
    const std::string path = folder / "lstk.log";
    // Text already in the file shows whether opening it appends or truncates.
    cftest::writeFile(path, "earlier run\n");
    const platform::FixedClock clock({1709251198, 0});
    platform::setClockForTesting(&clock);
    {
        // The inner block destroys the logger, and with it closes the file, before the contents
        // are read back.
        ZRScannerLogger logger = DefaultLogger();
        logger.SetFile(path);
        // Time stamps are still off here, so "one" stands without a stamp in the expected file.
        logger.StartLog(0xF00A0);
        logger.WriteLog("one\n", 4);
        // The same path again, this time through the property list: the stream stays open and the
        // next message follows "one".
        logger.SetupWithPropertyList(Settings("LogFile", cftest::str(path).get()).get());
        logger.ShowTimeStamp(true);
        // With stamps on, StartLog itself writes the stamp and a blank, and WriteLog adds the text
        // behind it.
        logger.StartLog(0xF00A0);
        logger.WriteLog("two\n", 4);
        // A number is no path: output stays in the file.
        logger.SetupWithPropertyList(Settings("LogFile", Number(3).get()).get());
        logger.StartLog(0xF0014);  // not enabled: neither stamp nor text
        logger.WriteLog("trace\n", 6);
    }
    // The setters' announcements go to standard error, so none of them appears in the file.
    EXPECT_EQ(cftest::readFile(path), "earlier run\none\n24/02/29 23:59:58 two\n");

    // A file that cannot be opened: the failure line, and standard error from then on.
    ZRScannerLogger logger = DefaultLogger();
    // A working file is opened first, so the test shows that a failed change gives it up. This
    // happens before capturing starts, which keeps its announcement out of the expected text.
    logger.SetFile(path);
    CaptureStderr();
    // The folder "missing" is never created, and opening a file does not create folders, so the
    // open fails.
    logger.SetFile(folder / "missing/lstk.log");
    logger.StartLog(0xF00A0);
    logger.WriteLog("three\n", 6);
    EXPECT_EQ(GetCapturedStderr(), "ScannerLogger::SetFile: \"" + (folder / "missing/lstk.log") +
                                       "\"\n" + "ScannerLogger::SetFile: open \"" +
                                       (folder / "missing/lstk.log") + "\" failed.\n" + "three\n");
    EXPECT_EQ(logger.GetFile(), stderr);
    platform::setClockForTesting(nullptr);
}

TEST(ZRScannerLogger, EnvironmentSettings) {
    // The final 1 replaces a value already present in the environment the test runs in.
    setenv("LSTK_TEST_LEVEL", "DEBUG", 1);
    setenv("LSTK_TEST_CATEGORY", "GADFILE,GBKFILE", 1);
    setenv("LSTK_TEST_STAMP", "on", 1);
    // Removes a value that may come from the surrounding environment, so that the logger must stay
    // on standard error.
    unsetenv("LSTK_TEST_FILE");
    ZRScannerLogger logger = DefaultLogger();
    logger.SetupWithEnv("LSTK_TEST_FILE", "LSTK_TEST_LEVEL", "LSTK_TEST_CATEGORY",
                        "LSTK_TEST_STAMP");
    EXPECT_EQ(logger.LevelThreshold(), 100);
    // GADFILE and GBKFILE combine as 0x400 | 0x800 = 0xC00.
    EXPECT_EQ(logger.CategoryMask(), 0xC00);
    EXPECT_TRUE(logger.TimeStamps());
    EXPECT_EQ(logger.GetFile(), stderr);
    // Null names change nothing.
    logger.SetupWithEnv(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(logger.LevelThreshold(), 100);
    // The variables outlive the test within the process, so they are removed for the tests that
    // follow.
    unsetenv("LSTK_TEST_LEVEL");
    unsetenv("LSTK_TEST_CATEGORY");
    unsetenv("LSTK_TEST_STAMP");
}

}  // namespace
