/*
 * Checks the logger from the outside: tests put a settings file beside a made-up bundle, log
 * something, then compare the text of the log file and the entries caught by a recording system
 * log. A shared fixture supplies a temporary folder, a fixed clock and an empty bundle registry,
 * so that dates and search results do not depend on the machine. The logger keeps process-wide
 * state and reads its settings once, on first use. Settings must therefore be in place before the
 * first logger call, and tests that loop over cases reset the logger at the start of each round.
 */
#include "Logger/Logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <syslog.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Logger/testing/LoggerTesting.h"
#include "platform/bundle/Bundle.h"
#include "platform/clock/Clock.h"
#include "platform/plist/PlistValue.h"
#include "platform/syslog/SystemLog.h"

namespace fs = std::filesystem;
using platform::PlistValue;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The settings search accepts this identifier; the "org.other" ones used further down are expected
// to be passed over.
constexpr const char* kIdentifier = "com.korvalen.nd.loomfield.test";
// 2027-01-01 is in week 53 of 2026: a week-based year would name files "2026...".
const platform::WallTime kNewYear{platform::utcSeconds(2027, 1, 1, 9, 8, 7), 42};

// A file that cannot be opened reads as an empty string, so "nothing was written" can be tested
// without asking first whether the file exists.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

PlistValue settingsOf(std::initializer_list<std::pair<const char*, PlistValue>> entries) {
    PlistValue dict = PlistValue::dictionary();
    for (const auto& [key, value] : entries) dict.set(key, value);
    return dict;
}

PlistValue str(const char* s) { return PlistValue::string(s); }

// The clock and the system log are members that the platform layer reaches by pointer while a test
// runs, so TearDown has to detach them before the fixture is destroyed.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, which is why this is a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/logger-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        platform::setClockForTesting(&clock_);
        platform::setSystemLogForTesting(&syslog_);
        platform::resetBundlesForTesting();
        // Drops what an earlier test in the same process loaded; the next logger call then reads
        // the settings again.
        resetLoggerForTesting();
    }

    void TearDown() override {
        resetLoggerForTesting();
        platform::resetBundlesForTesting();
        platform::setSystemLogForTesting(nullptr);
        platform::setClockForTesting(nullptr);
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A bundle "<root>/<folder>/<name>.app" with its settings file "<name>.plist" beside it.
    platform::BundleInfo makeBundle(const std::string& folder, const std::string& name,
                                    const std::string& identifier,
                                    const std::optional<PlistValue>& settings) {
        const fs::path dir = root_ / folder;
        fs::create_directories(dir / (name + ".app"));
        // Without settings only the bundle folder is made, which gives a bundle that matches by
        // identifier but has no file beside it.
        if (settings) {
            EXPECT_TRUE(settings->writeFile((dir / (name + ".plist")).string(),
                                            platform::PlistFormat::Xml));
        }
        return platform::BundleInfo{identifier, (dir / (name + ".app")).string()};
    }

    // Call this before the first logger call of a test or of a round: once the settings are
    // loaded, a new main bundle changes nothing until the logger is reset.
    void useSettings(const std::optional<PlistValue>& settings) {
        platform::setMainBundle(makeBundle("Apps", "Probe", kIdentifier, settings));
    }

    // The fixture does not create this folder, so the tests that find a log file in it also show
    // that the logger makes the missing folder.
    fs::path logDir() const { return root_ / "logs"; }
    std::string logFileSetting() const { return (logDir() / "scan.log").string(); }
    // The name that logFileSetting turns into under kNewYear: the date goes between the stem and
    // the extension.
    fs::path datedLog() const { return logDir() / "scan_20270101.log"; }

    // Text of the message in the system log, or -1 when it was not sent.
    int syslogPriorityOf(const std::string& text) const {
        // Matches by substring and returns the first hit, so a test's text must not occur inside
        // another message. Syslog priorities start at 0, which leaves -1 free for "not sent".
        for (const auto& e : syslog_.entries()) {
            if (e.text.find(text) != std::string::npos) return e.priority;
        }
        return -1;
    }

    fs::path root_;
    platform::FixedClock clock_{kNewYear};
    platform::RecordingSystemLog syslog_;
};

// ---- filter: settings x (category, level) -> file, system-log priority ----

struct Probe {
    std::uint32_t category;
    std::int32_t level;
    bool toFile;
    int priority;  // -1: not sent to the system log
};

struct FilterCase {
    const char* name;
    // A function and not a value, because the table is built before the fixture has made its
    // temporary folder and the log path is known.
    std::function<std::optional<PlistValue>(const std::string& logFile)> settings;
    std::vector<Probe> probes;
};

constexpr std::uint32_t LOW = kLogCategoryLowLevel;
constexpr std::uint32_t DEV = kLogCategoryDevice;

// Each row gives the settings and then probes with the outcome expected in both outputs. The
// outputs differ: levels 190 and 200 reach the system log even with no settings, level 140 goes to
// the file alone, and 160 and 180 map to LOG_INFO and LOG_WARNING.
const FilterCase kFilterCases[] = {
    {"NoSettingsFile",
     [](const std::string&) { return std::nullopt; },
     {{LOW, 100, false, -1},
      {DEV, 190, false, LOG_ERR},
      {DEV, 200, false, LOG_ERR},
      {LOW, 180, false, -1}}},
    {"LogFileWithoutLevel",
     [](const std::string& f) {
         // With no level given the threshold keeps its default of none, so the file stays shut
         // even for an error.
         return settingsOf({{"LogFile", str(f.c_str())}});
     },
     {{LOW, 100, false, -1}, {LOW, 20, false, -1}, {DEV, 190, false, LOG_ERR}}},
    {"LevelWithoutLogFile",
     [](const std::string&) {
         // The reverse case: the loader puts the threshold back to none when there is no log file,
         // so DEBUG does not let level 100 through.
         return settingsOf({{"LogLevel", str("DEBUG")}});
     },
     {{LOW, 100, false, -1}, {LOW, 160, false, -1}, {DEV, 190, false, LOG_ERR}}},
    {"DebugNoCategory",
     [](const std::string& f) {
         // The mask is still 0x1, so the device probe at 100 is dropped while the one at 190
         // passes: errors are not held back by category. The pair 99 and 100 marks the edge of
         // DEBUG.
         return settingsOf({{"LogFile", str(f.c_str())}, {"LogLevel", str("DEBUG")}});
     },
     {{LOW, 100, true, LOG_NOTICE},
      {DEV, 100, false, -1},
      {DEV, 190, true, LOG_ERR},
      {LOW, 20, false, -1},
      {LOW, 99, false, -1},
      {LOW, 140, true, -1},
      {LOW, 160, true, LOG_INFO},
      {LOW, 180, true, LOG_WARNING}}},
    {"CategoriesWithEmptyItem",
     [](const std::string& f) {
         // The empty item is skipped and the two named bits join the default one, so a low-level
         // message still passes. The pair 19 and 20 marks the edge of TRACE.
         return settingsOf({{"LogFile", str(f.c_str())},
                            {"LogLevel", str("TRACE")},
                            {"LogCategory", str("DEVICE,,IMPORT")}});
     },
     {{DEV, 20, true, -1},
      {kLogCategoryImport, 100, true, LOG_NOTICE},
      {kLogCategoryGadFile, 100, false, -1},
      {LOW, 20, true, -1},
      {LOW, 19, false, -1}}},
    {"AllLeavesOutApplication",
     [](const std::string& f) {
         // The mask behind the name ALL lacks the application bit, so that category has to be
         // asked for separately.
         return settingsOf({{"LogFile", str(f.c_str())},
                            {"LogLevel", str("DEBUG")},
                            {"LogCategory", str("ALL")}});
     },
     {{kLogCategoryApplication, 100, false, -1},
      {kLogCategoryGbkFile, 100, true, LOG_NOTICE},
      {LOW, 100, true, LOG_NOTICE}}},
    {"LowerCaseLevelIsNumberZero",
     [](const std::string& f) {
         // Level names are case-sensitive. "debug" is not recognised and counts as 0, which lets
         // even level 0 into the file, while the category filter goes on working.
         return settingsOf({{"LogFile", str(f.c_str())}, {"LogLevel", str("debug")}});
     },
     {{LOW, 0, true, -1}, {LOW, 20, true, -1}, {DEV, 20, false, -1}}},
    {"NumericLevelAndCategory",
     [](const std::string& f) {
         // Both settings also take numbers. 65536 is the application bit; the low-level bit stays
         // set beside it, so the last probe fails on its level, 140 being under 150, and not on
         // its category.
         return settingsOf({{"LogFile", str(f.c_str())},
                            {"LogLevel", str("150")},
                            {"LogCategory", str("65536")}});
     },
     {{kLogCategoryApplication, 160, true, LOG_INFO}, {LOW, 140, false, -1}}},
    {"LevelNoneKeepsFileClosed",
     [](const std::string& f) {
         // An explicit NONE acts like a missing level, even though a log file is named.
         return settingsOf({{"LogFile", str(f.c_str())}, {"LogLevel", str("NONE")}});
     },
     {{LOW, 100, false, -1}, {DEV, 190, false, LOG_ERR}}},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure instead
// of its raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class LoggerFilterTest : public LoggerTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(LoggerFilterTest, WritesOnlyWhatPassesTheFilter) {
    const FilterCase& c = GetParam();
    useSettings(c.settings(logFileSetting()));
    for (std::size_t i = 0; i < c.probes.size(); ++i) {
        const Probe& p = c.probes[i];
        // The closing "#" keeps the markers apart in a substring search: "probe-1" would also be
        // found in "probe-10".
        writeLog(p.category, p.level, "probe-" + std::to_string(i) + "#");
    }
    // Read once, after all probes are written; a marker's presence alone decides, so the line
    // prefix plays no part here.
    const std::string file = readText(datedLog());
    for (std::size_t i = 0; i < c.probes.size(); ++i) {
        const Probe& p = c.probes[i];
        const std::string text = "probe-" + std::to_string(i) + "#";
        SCOPED_TRACE(text);
        EXPECT_EQ(file.find(text) != std::string::npos, p.toFile);
        EXPECT_EQ(syslogPriorityOf(text), p.priority);
    }
    for (const auto& e : syslog_.entries()) {
        EXPECT_EQ(e.identity, "scannerdriver");
        EXPECT_EQ(e.options, LOG_PID | LOG_CONS | LOG_NDELAY | LOG_PERROR);
        EXPECT_EQ(e.facility, LOG_USER);
        // An error is sent under a mask holding just its own bit, LOG_MASK(3) = 0x08. Other
        // priorities open everything up to themselves: LOG_UPTO(5) for a notice is 0x3F.
        const int expectedMask = e.priority == LOG_ERR ? LOG_MASK(LOG_ERR) : LOG_UPTO(e.priority);
        EXPECT_EQ(e.mask, expectedMask);
    }
    // The connection must not stay open after the last message.
    EXPECT_FALSE(syslog_.isOpen());
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// which new rows in the table have to respect.
INSTANTIATE_TEST_SUITE_P(Settings, LoggerFilterTest, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggerTest, IsLogEnableUsesPackedLevelAndCategory) {
    useSettings(settingsOf({{"LogFile", str(logFileSetting().c_str())},
                            {"LogLevel", str("DEBUG")},
                            {"LogCategory", str("DEVICE")}}));
    // Loads the settings explicitly, since nothing has been logged yet when isLogEnable is asked.
    initLogDataIfNeed();
    struct {
        // The level sits in the low eight bits and the category above them: the low-level category
        // 1 with level 100 is 0x164. 255 is thus the highest level that fits.
        std::uint32_t packed;
        bool enabled;
    } const cases[] = {
        {(LOW << 8) | 100, true},
        {(DEV << 8) | 255, true},
        {(DEV << 8) | 99, false},
        {(kLogCategoryImport << 8) | 100, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isLogEnable(c.packed), c.enabled) << c.packed;
}

TEST_F(LoggerTest, EmptyMessageWritesNothing) {
    // Level ALL and an error probe would reach both outputs, so the empty text is the one reason
    // left for writing nothing.
    useSettings(settingsOf({{"LogFile", str(logFileSetting().c_str())}, {"LogLevel", str("ALL")}}));
    writeLog(DEV, 190, "");
    EXPECT_TRUE(syslog_.entries().empty());
    EXPECT_FALSE(fs::exists(datedLog()));
}

// ---- where the settings file is found ----

TEST_F(LoggerTest, SettingsFileBesideFirstMatchingBundle) {
    // Each bundle names a different log file, so the name of the file that appears tells whose
    // settings were used.
    const auto settingsFor = [&](const char* file) {
        return settingsOf({{"LogFile", str((root_ / file).c_str())}, {"LogLevel", str("DEBUG")}});
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* expectedFile;  // nullptr: no file written
    } const cases[] = {
        {"MainBundleWithPrefix",
         [&] {
             // Both bundles qualify here; the main one has to win.
             platform::setMainBundle(makeBundle("A", "Main", kIdentifier, settingsFor("main")));
             platform::registerLoadedFramework(
                 makeBundle("B", "Lib", "com.korvalen.nd.loomfield.lib", settingsFor("lib")));
         },
         "main_20270101"},
        {"MainWithoutPrefixFallsToLibraries",
         [&] {
             // The main bundle and the first framework have usable files but foreign identifiers,
             // so both are passed over for the third bundle.
             platform::setMainBundle(makeBundle("A", "Main", "org.other.app", settingsFor("main")));
             platform::registerLoadedFramework(
                 makeBundle("B", "Other", "org.other.lib", settingsFor("other")));
             platform::registerLoadedFramework(
                 makeBundle("C", "Lib", "com.korvalen.nd.loomfield.lib", settingsFor("lib")));
         },
         "lib_20270101"},
        {"EmptyDictionarySkipped",
         [&] {
             // The identifiers match and the files can be read, yet an empty dictionary does not
             // end the search, neither for the main bundle nor for a framework.
             platform::setMainBundle(
                 makeBundle("A", "Main", kIdentifier, PlistValue::dictionary()));
             platform::registerLoadedFramework(
                 makeBundle("B", "First", "com.korvalen.nd.loomfield.a", PlistValue::dictionary()));
             platform::registerLoadedFramework(
                 makeBundle("C", "Second", "com.korvalen.nd.loomfield.b", settingsFor("second")));
         },
         "second_20270101"},
        {"SettingsInsideBundleIgnored",
         [&] {
             // The file lies within the .app folder here, while the loader looks only beside it,
             // so nothing is loaded.
             platform::BundleInfo main = makeBundle("A", "Main", kIdentifier, std::nullopt);
             settingsFor("inside").writeFile(main.path + "/Main.plist", platform::PlistFormat::Xml);
             platform::setMainBundle(main);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both resets are needed: the logger would keep the settings of the previous case, and the
        // registry would keep its frameworks.
        resetLoggerForTesting();
        platform::resetBundlesForTesting();
        c.arrange();
        writeLog(LOW, 100, c.name);
        std::vector<std::string> written;
        // Settings files lie one folder deeper, so the regular files found directly in the root
        // are log files.
        for (const auto& entry : fs::directory_iterator(root_)) {
            if (entry.is_regular_file()) written.push_back(entry.path().filename().string());
        }
        if (c.expectedFile == nullptr) {
            EXPECT_THAT(written, ::testing::IsEmpty());
        } else {
            EXPECT_THAT(written, ::testing::ElementsAre(c.expectedFile));
            EXPECT_THAT(readText(root_ / c.expectedFile), HasSubstr(c.name));
        }
        // Removes the log file of this case, or the next listing would hold two names and
        // ElementsAre would fail.
        for (const auto& entry : fs::directory_iterator(root_)) {
            if (entry.is_regular_file()) fs::remove(entry.path());
        }
    }
}

// ---- line form and dated file name under an injected clock ----

TEST_F(LoggerTest, LinePrefixAndDatedFileName) {
    // The dates are chosen around year ends. 2024-12-30 already belongs to week 1 of 2025, so a
    // week-based year would show up as 2025. With an offset of nine hours, 20:00 UTC on 2026-12-31
    // is 05:00 on the next day, and both the file name and the stamp must follow local time.
    struct Case {
        const char* name;
        platform::WallTime time;
        std::int32_t utcOffset;
        const char* logFile;
        bool timeStamp;
        const char* expectedFile;
        const char* expectedLine;
    } const cases[] = {
        {"NewYearCalendarYear", kNewYear, 0, "scan.log", true, "scan_20270101.log",
         "2027-01-01 09:08:07.042:hello\n"},
        {"DecemberInNextWeekYear",
         {platform::utcSeconds(2024, 12, 30, 23, 59, 59), 999},
         0,
         "scan.txt",
         true,
         "scan_20241230.txt",
         "2024-12-30 23:59:59.999:hello\n"},
        {"LocalZoneCrossesMidnight",
         {platform::utcSeconds(2026, 12, 31, 20, 0, 0), 5},
         9 * 3600,
         "scan.log",
         true,
         "scan_20270101.log",
         "2027-01-01 05:00:00.005:hello\n"},
        {"NoExtensionNoStamp", kNewYear, 0, "scanlog", false, "scanlog_20270101", "hello\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetLoggerForTesting();
        // Lives for one round only, so the next round or the line after the loop has to install
        // another clock before the logger reads the time again.
        platform::FixedClock clock(c.time, c.utcOffset);
        platform::setClockForTesting(&clock);
        // A folder for each case keeps the files apart, since two cases produce the same file
        // name.
        const fs::path dir = root_ / c.name;
        PlistValue settings = settingsOf({{"LogFile", str((dir / c.logFile).c_str())},
                                          {"LogLevel", str("DEBUG")},
                                          {"LogTimeStamp", PlistValue::boolean(c.timeStamp)}});
        useSettings(settings);
        writeLog(LOW, 100, "hello");
        // Compares the whole file, so an extra line or a missing newline fails too.
        EXPECT_EQ(readText(dir / c.expectedFile), c.expectedLine);
    }
    // The last round's clock is gone by now; this puts the fixture's own back.
    platform::setClockForTesting(&clock_);
}

TEST_F(LoggerTest, FileDateIsTakenOncePerProcess) {
    useSettings(
        settingsOf({{"LogFile", str(logFileSetting().c_str())}, {"LogLevel", str("DEBUG")}}));
    writeLog(LOW, 100, "first");
    // Moves the clock one day on, with milliseconds at zero. The stamp of the second line follows
    // it, but the file name was built when the settings were loaded and stays.
    clock_.set({kNewYear.seconds + 86400, 0});
    writeLog(LOW, 100, "second");
    EXPECT_EQ(readText(datedLog()),
              "2027-01-01 09:08:07.042:first\n2027-01-02 09:08:07.000:second\n");
    EXPECT_FALSE(fs::exists(logDir() / "scan_20270102.log"));
}

TEST_F(LoggerTest, BareFileNameWritesNoFile) {
    const fs::path previous = fs::current_path();
    // A relative name would resolve against the working directory, so the test moves into its own
    // folder, where a stray file would be noticed.
    fs::current_path(root_);
    useSettings(settingsOf({{"LogFile", str("scan.log")}, {"LogLevel", str("DEBUG")}}));
    writeLog(LOW, 100, "nowhere");
    writeLog(DEV, 190, "error");
    // The working directory belongs to the whole process and TearDown deletes this folder, so it
    // is put back before the checks.
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(root_ / "scan_20270101.log"));
    // The message did pass the filter and reached the system log; only the file is missing.
    EXPECT_EQ(syslogPriorityOf("nowhere"), LOG_NOTICE);
}

// Settings are read once while other threads already log: none of them may filter against
// the defaults of half-read settings.
TEST_F(LoggerTest, ThreadsLoggingDuringLoadAllSeeTheSettings) {
    // The main thread logs nothing before the others start, so the load happens while they compete
    // for it.
    useSettings(
        settingsOf({{"LogFile", str(logFileSetting().c_str())}, {"LogLevel", str("DEBUG")}}));
    constexpr int kThreads = 8;
    constexpr int kLines = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                writeLog(LOW, 100, "t" + std::to_string(t) + "-" + std::to_string(i));
            }
        });
    }
    for (auto& th : threads) th.join();
    // No message contains a newline, so newlines count lines: 8 threads with 25 lines each make
    // 200. A thread that filtered against the default threshold would lose its line and lower the
    // count.
    const std::string file = readText(datedLog());
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), kThreads * kLines);
}

// ---- dumps ----

std::vector<std::uint8_t> sequence(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // The cast wraps after 255, so byte 256 is 00 again in the long sequences.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i);
    return v;
}

TEST(LoggerDumpText, HexDumpGoldens) {
    // The line break and the next indent follow directly after the sixteenth byte, so a dump of
    // exactly 16 bytes ends in an empty indented row. With 17 bytes the last one, 10, stands on
    // that row.
    EXPECT_EQ(GetLogHexData({}), "[ empty data ]");
    EXPECT_EQ(GetLogHexData(sequence(16)),
              "data length = 16\n     00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n     ");
    const std::vector<std::uint8_t> tail{0xAB, 0xFF};
    EXPECT_EQ(GetLogHexData(tail), "data length = 2\n     AB FF ");
    const std::string seventeen = GetLogHexData(sequence(17));
    EXPECT_EQ(seventeen.substr(seventeen.size() - 12), "0F \n     10 ");
}

TEST_F(LoggerTest, DumpLines) {
    useSettings(settingsOf({{"LogFile", str(logFileSetting().c_str())},
                            {"LogLevel", str("ALL")},
                            {"LogTimeStamp", PlistValue::boolean(false)}}));
    // Mixes the two forms of the character dump: 'A', '~' and '!' appear as themselves, padded to
    // two places, while the space, 0x7F and 0x00 appear as 20, 7F and 00.
    const std::vector<std::uint8_t> chars{'A', ' ', '~', 0x7F, '!', 0x00};
    struct Case {
        const char* name;
        std::function<void()> dump;
        std::string expected;  // the line, with the source line number replaced by N
        int priority;
    } const cases[] = {
        {"Hex16", [] { LogHexData(sequence(16)); },
         "<LogHexData:N> data length = 16\n     00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
         "\n     \n",
         LOG_NOTICE},
        {"HexTooBig", [] { LogHexData(sequence(2001)); },
         "<LogHexData:N> data too big to export log: (2001)\n", LOG_NOTICE},
        {"HexLimitDumped", [] { LogHexData_Trace(sequence(2000)); },
         "<LogHexData_Trace:N> data length = 2000\n     00 ", -1},
        {"HexEmptyError", [] { LogHexDataError({}); },
         "<LogHexDataError:N>[LMFD_ERR] [ empty data ]\n", LOG_ERR},
        {"Characters", [&] { LogTraceDataInString(chars); },
         "<LogTraceDataInString:N>[LMFD_ERR] \ndata length = 6\n      A 20  ~ 7F  ! 00 \n",
         LOG_ERR},
        {"CharactersEmpty", [] { LogTraceDataInString({}); },
         "<LogTraceDataInString:N>[LMFD_ERR] \n[ empty data ]\n", LOG_ERR},
        {"TraceData", [] { LogTraceData(sequence(9)); },
         "<LogTraceData:N> <00010203 04050607 08>\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs are emptied first, so the text read back and the first recorded entry
        // belong to this dump alone.
        fs::remove(datedLog());
        syslog_.clear();
        c.dump();
        std::string line = readText(datedLog());
        // Replaces the source line number between the first ':' and the '>' with N, so that edits
        // to the logger do not break the expected text. This relies on the time stamp being off,
        // as its colons would come first.
        const auto colon = line.find(':');
        const auto close = line.find('>');
        ASSERT_NE(colon, std::string::npos);
        ASSERT_NE(close, std::string::npos);
        line.replace(colon + 1, close - colon - 1, "N");
        // 2000 bytes is the largest size still dumped, 2001 being refused. Only the start of the
        // long text is compared; the newline count covers the rest: 125 full rows, one break after
        // the header and one at the end of the line make 127.
        if (std::string_view(c.name) == "HexLimitDumped") {
            EXPECT_EQ(line.substr(0, c.expected.size()), c.expected);
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 2000 / 16 + 2);
        } else {
            EXPECT_EQ(line, c.expected);
        }
        EXPECT_EQ(syslog_.entries().empty() ? -1 : syslog_.entries().front().priority, c.priority);
    }
}

TEST_F(LoggerTest, TraceDataNeedsAnActiveLogFile) {
    useSettings(std::nullopt);
    LogTraceData(sequence(4));
    LogTraceDataInString(sequence(2));
    // The plain trace leaves no entry without a log file. The character dump counts as an error
    // and still reaches the system log, so the single entry is the second call's.
    ASSERT_EQ(syslog_.entries().size(), 1u);
    EXPECT_THAT(syslog_.entries()[0].text, HasSubstr("[LMFD_ERR] \ndata length = 2"));
}

// ---- message bodies ----

struct Probe2 {
    // These four calls must stay on consecutive lines and at their present distance from the
    // __LINE__ in the test below. That test subtracts 12 to get the first call's line and adds 1
    // to 3 for the others, so a line added or removed in between breaks it.
    void run(int n) const {
        MRV_LOG_DEBUGF("count=%d", n);
        MRV_LOG_TRACE("trace");
        MRV_LOG_ERROR("broken");
        MRV_LOG_FATALF("%s!", "fatal");
    }
};

TEST_F(LoggerTest, BodyMacrosCarryFunctionAndLine) {
    useSettings(settingsOf({{"LogFile", str(logFileSetting().c_str())},
                            {"LogLevel", str("TRACE")},
                            {"LogTimeStamp", PlistValue::boolean(false)}}));
    Probe2{}.run(7);
    const int line = __LINE__ - 12;  // MRV_LOG_DEBUGF above
    const auto at = [](int n) { return std::to_string(n); };
    // The error and fatal tags follow the ">" directly, while untagged messages have a space
    // there.
    EXPECT_EQ(readText(datedLog()),
              "<Probe2::run:" + at(line) + "> count=7\n<Probe2::run:" + at(line + 1) +
                  "> trace\n<Probe2::run:" + at(line + 2) +
                  ">[LMFD_ERR] broken\n<Probe2::run:" + at(line + 3) + ">[LMFD_FATAL] fatal!\n");
    // Fatal shares LOG_ERR with error, and trace goes to the file alone.
    EXPECT_EQ(syslogPriorityOf("[LMFD_FATAL] fatal!"), LOG_ERR);
    EXPECT_EQ(syslogPriorityOf("> trace"), -1);
}

// The inputs are compiler-style signatures, reduced to the qualified name. The harder rows have
// spaces and commas inside template arguments, a return type that itself contains "::", the first
// parentheses of operator() that belong to the name, and an anonymous namespace that has to
// vanish.
TEST(LoggerFunctionName, FromPrettyFunction) {
    const std::pair<const char*, const char*> cases[] = {
        {"void A::m(int) const", "A::m"},
        {"int main()", "main"},
        {"static void ns::C::f()", "ns::C::f"},
        {"ns::C::C(int)", "ns::C::C"},
        {"void ns::C::operator()(int)", "ns::C::operator()"},
        {"std::vector<std::pair<int, int> > ns::f(T) [with T = int]", "ns::f"},
        {"const char* ns::Q<A, B>::name() const", "ns::Q<A, B>::name"},
        {"void {anonymous}::P::run() const", "P::run"},
    };
    for (const auto& [pretty, name] : cases) EXPECT_EQ(logFunctionName(pretty), name) << pretty;
}

// ---- raw export ----

TEST_F(LoggerTest, RawExportRemovesFoldersTwoToElevenDaysOld) {
    // Today is 2027-01-05: the folders cross the turn of the year.
    platform::FixedClock clock({platform::utcSeconds(2027, 1, 5, 13, 14, 15), 16});
    platform::setClockForTesting(&clock);
    const fs::path raw = root_ / "raw";
    std::vector<std::string> names;
    // Thirteen ages, 0 to 12, put a folder on both sides of each limit of the cleanup range.
    for (int age = 0; age <= 12; ++age) {
        const std::int64_t t = platform::utcSeconds(2027, 1, 5) - age * 86400;
        const platform::LocalTime d = clock.toLocal({t, 0});
        char name[16];
        std::snprintf(name, sizeof name, "%04d_%02d_%02d", d.year, d.month, d.day);
        names.push_back(name);
        // A nested folder with a file in it: removing the day folder works only if it is
        // recursive.
        fs::create_directories(raw / name / "page1");
        std::ofstream(raw / name / "page1" / "data.raw") << "x";
    }
    // Guards the test's own date arithmetic before the result is relied on: four days before
    // 2027-01-05 is New Year's Day.
    ASSERT_EQ(names[4], "2027_01_01");
    useSettings(settingsOf({{"RawDeviceFileExport", PlistValue::boolean(true)},
                            {"RawExportFolder", str(raw.c_str())}}));

    // This first call loads the settings and so triggers the cleanup; the folder checks have to
    // come after it.
    EXPECT_TRUE(Log_SupportExportRawDeviceFile());
    EXPECT_FALSE(Log_SupportExportRawSipFile());
    for (int age = 0; age <= 12; ++age) {
        // Ages 0, 1 and 12 survive, and 2 to 11 are gone.
        EXPECT_EQ(fs::exists(raw / names[age]), age < 2 || age > 11) << names[age];
    }
    EXPECT_EQ(Log_GetRawFileExportFolder(), (raw / "2027_01_05").string());
    // Millisecond 16 is padded to three digits, "016".
    EXPECT_EQ(Log_GenerateRawFilePathBaseOnTime(), (raw / "2027_01_05" / "13_14_15_016").string());
    // The local clock is about to be destroyed, so the fixture's clock takes its place before
    // TearDown.
    platform::setClockForTesting(&clock_);
}

TEST_F(LoggerTest, RawExportSettings) {
    const std::string raw = (root_ / "raw").string();
    struct Case {
        const char* name;
        PlistValue settings;
        bool sip;
        bool device;
        // Stands for three results that must agree: the folder getter has a value, the file path
        // generator has one, and today's folder exists on disk.
        bool folderMade;
    } const cases[] = {
        {"SipOn",
         settingsOf({{"RawImageProcessFileExport", PlistValue::boolean(true)},
                     {"RawExportFolder", str(raw.c_str())}}),
         true, false, true},
        {"SwitchesOff", settingsOf({{"RawExportFolder", str(raw.c_str())}}), false, false, false},
        {"FolderAbsent", settingsOf({{"RawDeviceFileExport", PlistValue::boolean(true)}}), false,
         false, false},
        {"FolderEmpty",
         settingsOf(
             {{"RawDeviceFileExport", PlistValue::boolean(true)}, {"RawExportFolder", str("")}}),
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetLoggerForTesting();
        std::error_code ec;
        // Clears the folder made by an earlier case, which would otherwise satisfy the directory
        // check for this one.
        fs::remove_all(raw, ec);
        useSettings(c.settings);
        EXPECT_EQ(Log_SupportExportRawSipFile(), c.sip);
        // A switch alone is not enough: in the last two cases it is on, but without a usable
        // folder the answer is still false.
        EXPECT_EQ(Log_SupportExportRawDeviceFile(), c.device);
        EXPECT_EQ(Log_GetRawFileExportFolder().has_value(), c.folderMade);
        EXPECT_EQ(Log_GenerateRawFilePathBaseOnTime().has_value(), c.folderMade);
        EXPECT_EQ(fs::is_directory(fs::path(raw) / "2027_01_01"), c.folderMade);
    }
}

// ---- small helpers ----

TEST_F(LoggerTest, FileExist) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // checks.
    std::ofstream(root_ / "f") << "x";
    EXPECT_TRUE(fileExist((root_ / "f").string()));
    // A folder exists but is not a file, so the answer is false.
    EXPECT_FALSE(fileExist(root_.string()));
    EXPECT_FALSE(fileExist((root_ / "missing").string()));
    EXPECT_FALSE(fileExist(""));
}

TEST(LoggerToNSString, Encodings) {
    struct Case {
        const char* name;
        // The refused inputs fail for different reasons: C3 at the end lacks its continuation
        // byte, C0 AF is an overlong form of "/", and 3D D8 read as little-endian is the high
        // surrogate D83D with no low half.
        std::vector<std::uint8_t> bytes;
        LogStringEncoding encoding;
        std::optional<std::string> expected;
    } const cases[] = {
        {"Utf8", {'a', 'b', 'c'}, LogStringEncoding::UTF8, "abc"},
        {"StopsAtZero", {'a', 'b', 0, 'c'}, LogStringEncoding::UTF8, "ab"},
        {"Utf8Multibyte", {0xC3, 0xA9, 0xE2, 0x82, 0xAC}, LogStringEncoding::UTF8, "\u00e9\u20ac"},
        {"Utf8Invalid", {'a', 0xC3}, LogStringEncoding::UTF8, std::nullopt},
        {"Utf8Overlong", {0xC0, 0xAF}, LogStringEncoding::UTF8, std::nullopt},
        {"Latin1", {'x', 0xE9}, LogStringEncoding::ISOLatin1, "x\u00e9"},
        {"Utf16Le", {'A', 0, 'B', 0, 0, 0, 'C', 0}, LogStringEncoding::UTF16LE, "AB"},
        {"Utf16BeSurrogates", {0xD8, 0x3D, 0xDE, 0x00}, LogStringEncoding::UTF16BE, "\U0001F600"},
        {"Utf16LoneSurrogate", {0x3D, 0xD8}, LogStringEncoding::UTF16LE, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toNSString(c.bytes.data(), c.bytes.size(), c.encoding), c.expected) << c.name;
    }
    const char text[] = "abc";
    // The null pointer comes with a non-zero length and the zero length with a valid pointer, so
    // each condition is tested on its own.
    EXPECT_EQ(toNSString(nullptr, 3, LogStringEncoding::UTF8), std::nullopt);
    EXPECT_EQ(toNSString(text, 0, LogStringEncoding::UTF8), std::nullopt);
    // The length bounds the read: two of the three characters are taken, although no zero follows
    // them.
    EXPECT_EQ(toNSString(text, 2, LogStringEncoding::UTF8), "ab");
}

}  // namespace
