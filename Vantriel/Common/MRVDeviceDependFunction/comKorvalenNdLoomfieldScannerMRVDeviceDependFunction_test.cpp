/*
 * Checks the table queries first against small hand-made property lists and then against the lists
 * in the source tree. The fixture puts its lists into a test bundle and redirects the system log
 * to a recorder, so each case can compare both the answer and the line logged. takeLog empties the
 * recorder after each case, which keeps the cases independent. The last two tests do without the
 * fixture, because one needs lists that are empty or absent and the other needs the real ones.
 */
#include "Vantriel/Common/MRVDeviceDependFunction/comKorvalenNdLoomfieldScannerMRVDeviceDependFunction.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Vantriel/testing/VantrielTestBundle.h"
#include "platform/syslog/SystemLog.h"

using platform::PlistValue;
using Tables = comKorvalenNdLoomfieldScannerMRVDeviceDependFunction;

namespace {

const char* const kModel = "Tessaline RK Test";

// Builds an item with the five fields findTableText looks at; the kind and text keys are
// parameters because they differ between the lists.
PlistValue item(const char* kindKey, const char* kind, const char* type, std::int64_t min,
                std::int64_t max, const char* textKey, const char* text) {
    return dict({{kindKey, str(kind)},
                 {"ImageType", str(type)},
                 {"ResolutionMin", num(min)},
                 {"ResolutionMax", num(max)},
                 {textKey, str(text)}});
}

// Another model without any items comes first, so a lookup has to pass an entry that does not
// match before it reaches the one under test.
PlistValue tables(const char* topKey, const char* perModelKey, PlistValue::Array items) {
    return dict(
        {{topKey,
          array({dict({{"ModelName", str("Other Model")}}),
                 dict({{"ModelName", str(kModel)}, {perModelKey, array(std::move(items))}})})}});
}

PlistValue exposure(const char* kind, const char* type, std::int64_t min, std::int64_t max,
                    const char* lut) {
    return item("AutoExposureType", kind, type, min, max, "LUT", lut);
}

// Gives each test fresh lists for one model and an empty log.
class DeviceDependFunctionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before any query runs, so the lines land in `log_`, where takeLog can read
        // them.
        platform::setSystemLogForTesting(&log_);
        // The only item of kind "None", and it has no upper bound, so a query for kind 0 must find
        // nothing.
        PlistValue noMax = dict({{"AutoExposureType", str("None")},
                                 {"ImageType", str("8bitGrayscale")},
                                 {"ResolutionMin", num(100)},
                                 {"LUT", str("5")}});
        // Each item serves a case: the empty dictionary must be skipped, the ranges 100 to 300 and
        // 301 to 600 meet without overlap, "0,128,255" lacks the spaces the splitter needs, "0,
        // 256" leaves the byte range, and the two "Higher" items differ only in their number, so
        // the first match can be told from the second.
        ASSERT_TRUE(bundle_.addPropertyList(
            "AutoExposureLUTs",
            tables("DevicesAutoExposureLUTData", "AutoExposureLUTTables",
                   {dict({}), exposure("Normal", "24bitRGB", 100, 300, "0, 128, 255"),
                    exposure("Normal", "DeviceRGB", 100, 300, "1, 2, 3"),
                    exposure("Normal", "8bitGrayscale", 100, 300, "0,128,255"),
                    exposure("Normal", "8bitGrayscale", 301, 600, "0, 256"),
                    exposure("Normal", "1bitLA", 100, 300, "7"),
                    exposure("High", "8bitGrayscale", 100, 300, ""),
                    exposure("Higher", "8bitGrayscale", 100, 300, "9"),
                    exposure("Higher", "8bitGrayscale", 100, 300, "10"), noMax})));
        const char* bc = "BrightnessContrastSTAType";
        // The two "Gray_Scale" items hold different numbers, 3 and 4, so a case can tell whether
        // the name asked for or the "Low/Normal" fallback was used.
        ASSERT_TRUE(bundle_.addPropertyList(
            "BrightnessContrastSTALUTTables",
            tables("DevicesBrightnessContracstSTALUTData", "BrightnessContrastSTALUTTables",
                   {item(bc, "High/Normal", "Gray_Scale", 100, 300, "LUT", "3"),
                    item(bc, "Low/Normal", "Gray_Scale", 100, 300, "LUT", "4"),
                    item(bc, "High/Lighter2", "Black", 100, 300, "LUT", "1, 2"),
                    item(bc, "Medium/Darker3", "Full_Color", 100, 300, "LUT", "5")})));
        // The "Soft" text mixes a leading space, an exponent, a word and a number with a letter
        // behind it, to exercise lenientDouble.
        ASSERT_TRUE(bundle_.addPropertyList(
            "SharpnessFilterKernels",
            tables("DevicesSharpnessFilter", "SharpnessFilterTables",
                   {item("FilterType", "Sharp", "24bitRGB", 100, 300, "Kernel", "-0.5, 2.0, -0.5"),
                    item("FilterType", "Soft", "1bitEDHQ", 100, 300, "Kernel",
                         " 0.25, 1e-1, abc, 3x")})));
    }
    // The recorder is a member of the fixture, so the log must let go of it before the fixture is
    // destroyed.
    void TearDown() override { platform::setSystemLogForTesting(nullptr); }

    // The one line logged, or "" for none.
    std::string takeLog() {
        std::string text;
        // Several lines are joined with " | ", so an unexpected second line makes the comparison
        // fail instead of going unseen.
        for (const auto& entry : log_.entries()) text += (text.empty() ? "" : " | ") + entry.text;
        // Without this a line from one case would show up again in the next.
        log_.clear();
        return text;
    }

    platform::RecordingSystemLog log_;
    VantrielTestBundle bundle_;
};

using Bytes = std::optional<std::vector<std::uint8_t>>;

TEST_F(DeviceDependFunctionTest, ExposureAndBrightnessContrastTables) {
    enum Table { Exposure, BrightContrast };
    // The two queries share these rows: `a` and `b` are the exposure kind and sRGB flag for one,
    // brightness and contrast for the other. An empty `logged` demands that nothing was logged.
    const struct {
        Table table;
        std::int32_t a, b, type, resolution;  // exposure: kind, sRGB; else brightness, contrast
        const char* model;
        Bytes expected;
        const char* logged;
    } cases[] = {
        {Exposure, 1, 1, 1, 200, kModel, std::vector<std::uint8_t>{0x00, 0x80, 0xFF}, ""},
        {Exposure, 1, 0, 1, 200, kModel, std::vector<std::uint8_t>{1, 2, 3}, ""},  // sRGB off
        {Exposure, 1, 1, 3, 100, kModel, std::vector<std::uint8_t>{0},
         ""},  // "0,128,255": one part
        {Exposure, 1, 1, 3, 300, kModel, std::vector<std::uint8_t>{0}, ""},  // bounds included
        {Exposure, 1, 1, 3, 400, kModel, std::nullopt, "Error: intValue: 256"},
        {Exposure, 1, 1, 3, 601, kModel, std::nullopt, "Error: lutArray.count < 1"},
        {Exposure, 1, 1, 1, 301, kModel, std::nullopt, "Error: lutArray.count < 1"},
        {Exposure, 1, 1, 6, 200, kModel, std::vector<std::uint8_t>{7}, ""},  // "1bitLA"
        {Exposure, 2, 1, 3, 200, kModel, std::nullopt, "ERROR LUT string empty"},
        {Exposure, 3, 1, 3, 200, kModel, std::vector<std::uint8_t>{9}, ""},  // the first match
        {Exposure, 0, 1, 3, 200, kModel, std::nullopt, "Error: lutArray.count < 1"},  // no max
        {Exposure, 4, 1, 3, 200, kModel, std::nullopt, "ERROR param"},
        {Exposure, 1, 1, 2, 200, kModel, std::nullopt, "ERROR param"},
        {Exposure, 1, 1, 1, 200, "tessaline rk test", std::nullopt, ""},  // case differs
        {Exposure, 1, 1, 1, 200, "", std::nullopt, ""},
        {BrightContrast, 200, 2, 3, 200, kModel, std::vector<std::uint8_t>{4}, ""},  // Low/Normal
        {BrightContrast, 128, 2, 3, 200, kModel, std::vector<std::uint8_t>{3}, ""},
        {BrightContrast, 130, 2, 6, 200, kModel, std::vector<std::uint8_t>{1, 2}, ""},  // Black
        {BrightContrast, 130, 2, 5, 200, kModel, std::vector<std::uint8_t>{1, 2}, ""},
        {BrightContrast, 125, 0, 1, 200, kModel, std::vector<std::uint8_t>{5}, ""},
        {BrightContrast, 128, 7, 3, 200, kModel, std::vector<std::uint8_t>{4}, ""},
        {BrightContrast, 128, 0, 7, 200, kModel, std::nullopt, "ERROR param"},
        {BrightContrast, 128, 0, 1, 200, kModel, std::nullopt, "Error: lutArray.count < 1"},
    };
    // Counts from 0 in the order of the rows, to name the failing one.
    int index = 0;
    for (const auto& c : cases) {
        // `b` becomes the sRGB flag through the test against 0 in one branch and is passed on as
        // the contrast code in the other.
        const Bytes got =
            c.table == Exposure
                ? Tables::
                      getAutoExposureTable_withImageType_withResolution_withSRGBConversion_forModelName(
                          c.a, c.type, c.resolution, c.b != 0, c.model)
                : Tables::
                      getBrightContrastTable_withContrastType_withImageType_withResolution_forModelName(
                          c.a, c.b, c.type, c.resolution, c.model);
        // EXPECT lets the remaining rows run after a failure.
        EXPECT_EQ(got, c.expected) << "case " << index;
        // The log is taken for successful rows too, which proves that they stay silent.
        EXPECT_EQ(takeLog(), c.logged) << "case " << index;
        ++index;
    }
}

TEST_F(DeviceDependFunctionTest, SharpnessKernels) {
    using Kernel = std::optional<std::vector<double>>;
    // In the second row " 0.25, 1e-1, abc, 3x" splits into four parts, read as 0.25, 0.1, 0 and 3,
    // at the upper bound of 300. The third row uses known names without a matching item; the last
    // two use a kind and a type that have no name.
    const struct {
        std::int32_t kind, type, resolution;
        Kernel expected;
        const char* logged;
    } cases[] = {
        {2, 1, 200, std::vector<double>{-0.5, 2.0, -0.5}, ""},
        {4, 7, 300, std::vector<double>{0.25, 0.1, 0, 3}, ""},  // lenient reading
        {2, 3, 200, std::nullopt, "Error: filterTable.count < 1"},
        {0, 1, 200, std::nullopt, "ERROR param"},
        {1, 4, 200, std::nullopt, "ERROR param"},
    };
    for (const auto& c : cases) {
        // The doubles are compared exactly, which works because from_chars rounds "1e-1" to the
        // nearest double, the same value as the literal 0.1.
        EXPECT_EQ(Tables::getSharpnessTable_withImageType_withResolution_forModelName(
                      c.kind, c.type, c.resolution, kModel),
                  c.expected)
            << c.kind << "/" << c.type;
        EXPECT_EQ(takeLog(), c.logged);
    }
}

TEST(DeviceDependFunctionResourceTest, MissingOrEmptyListsAnswerNone) {
    platform::RecordingSystemLog log;
    platform::setSystemLogForTesting(&log);
    VantrielTestBundle bundle;
    // The exposure list exists but is empty, while the other two are not added at all, so both
    // ways of having no data are covered.
    ASSERT_TRUE(bundle.addPropertyList("AutoExposureLUTs", dict({})));
    // The codes in these three queries are all valid, so the lookups get past namesUsable and
    // reach the lists.
    EXPECT_FALSE(
        Tables::getAutoExposureTable_withImageType_withResolution_withSRGBConversion_forModelName(
            1, 3, 200, true, kModel));
    EXPECT_FALSE(
        Tables::getBrightContrastTable_withContrastType_withImageType_withResolution_forModelName(
            128, 0, 3, 200, kModel));
    EXPECT_FALSE(
        Tables::getSharpnessTable_withImageType_withResolution_forModelName(1, 3, 200, kModel));
    // An ASSERT, because the lines below index the entries and must not run when there are fewer
    // than three.
    ASSERT_EQ(log.entries().size(), 3u);
    EXPECT_EQ(log.entries()[0].text, "ERROR table AutoExposure in resource");
    EXPECT_EQ(log.entries()[1].text, "ERROR table BrightnessContrast in resource");
    EXPECT_EQ(log.entries()[2].text, "ERROR table SharpnessFilter in resource");
    platform::setSystemLogForTesting(nullptr);
}

}  // namespace

namespace {

// The lists the module ships serve the emulator's model for every kind.
TEST(DeviceDependFunctionShippedTest, ShippedListsCoverTheModel) {
    // The environment must name the source tree; without it the test fails instead of being
    // skipped, and stops before a null pointer reaches std::string.
    const char* source = std::getenv("MFP_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    VantrielTestBundle bundle;
    for (const char* name :
         {"AutoExposureLUTs", "BrightnessContrastSTALUTTables", "SharpnessFilterKernels"}) {
        auto list =
            PlistValue::readFile(std::string(source) + "/Vantriel/Resources/" + name + ".plist");
        ASSERT_TRUE(list) << name;
        // The lists go into the bundle under their own names, so the queries find them by the same
        // file names as usual.
        ASSERT_TRUE(bundle.addPropertyList(name, *list));
    }
    // Must equal the "ModelName" in the lists exactly, since the lookup is case-sensitive.
    const std::string model = "Tessaline RK730 tq";
    // 2 and 4 are left out because they have no name in any query.
    for (std::int32_t type : {1, 3, 5, 6, 7, 8}) {
        // A table has 256 entries, one for each byte value; for type 1 three of them follow one
        // another, 3 * 256 = 768.
        const std::size_t size = type == 1 ? 768 : 256;
        for (std::int32_t kind = 0; kind <= 3; ++kind) {
            // For type 1 the flag switches between the "DeviceRGB" and "24bitRGB" items, so both
            // must be present; for the rest the same item is read twice.
            for (bool sRGB : {false, true}) {
                // Only resolution 300 is asked for here, 600 for the kernels and 150 for
                // brightness and contrast, so a gap at another resolution would not show.
                auto lut = Tables::
                    getAutoExposureTable_withImageType_withResolution_withSRGBConversion_forModelName(
                        kind, type, 300, sRGB, model);
                // Stops at the first missing table, as the next line dereferences the optional.
                ASSERT_TRUE(lut) << kind << "/" << type;
                EXPECT_EQ(lut->size(), size);
            }
        }
        for (std::int32_t kind = 1; kind <= 4; ++kind) {
            auto kernel = Tables::getSharpnessTable_withImageType_withResolution_forModelName(
                kind, type, 600, model);
            ASSERT_TRUE(kernel) << kind << "/" << type;
            // Nine values are expected whatever the image type, unlike the table sizes above.
            EXPECT_EQ(kernel->size(), 9u);
        }
        // Types 7 and 8 have no brightness-contrast name and would answer none, so they leave
        // here, after their exposure and kernel checks.
        if (type > 6) continue;
        for (std::int32_t contrast = 0; contrast <= 2; ++contrast) {
            // All 3 * 7 = 21 pairs lie within the accepted ranges, so each asks for its own name
            // and none goes through the out-of-range fallback.
            for (std::int32_t brightness = 125; brightness <= 131; ++brightness) {
                auto lut = Tables::
                    getBrightContrastTable_withContrastType_withImageType_withResolution_forModelName(
                        brightness, contrast, type, 150, model);
                ASSERT_TRUE(lut) << brightness << "/" << contrast << "/" << type;
                EXPECT_EQ(lut->size(), size);
            }
        }
    }
}

}  // namespace
