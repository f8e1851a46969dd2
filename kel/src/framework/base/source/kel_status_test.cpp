/*
 * Tests the status record and the handler that decides which of several reports to keep. The
 * table-driven part feeds a sequence of reports to a fresh KEL_FirstErrorHandler and compares the
 * one record left. The other tests check clearing, text limits, assignment, creation without
 * memory and the printed form. Expected file names are base names, because the record drops the
 * directory: "src/a.cpp" is read back as "a.cpp".
 */
#include "kel/src/framework/base/public/kel_status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/testing/TestPaths.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::TestManager;

struct Report {
    unsigned int code;
    const char* function;
    const char* file;
    unsigned int line;
};

// The fields after reports describe the record expected once all reports are in; they are not
// input.
struct FirstErrorCase {
    const char* name;
    std::vector<Report> reports;
    unsigned int value;
    const char* message;
    const char* file_name;
    unsigned int line;
};

const Report kWarning{KEL_WARNING_INVALID_DATA, "A::warn()", "src/a.cpp", 10};
const Report kWarning2{KEL_WARNING_IO_ERROR, "B::warn()", "src/b.cpp", 20};
const Report kError{KEL_ERROR_INVALID_PARAM, "C::fail()", "src/c.cpp", 30};
const Report kError2{KEL_ERROR_IO_ERROR, "D::fail()", "src/d.cpp", 40};
// Counts as neither a warning nor an error but is not zero, so it shows how the handler treats a
// code outside both groups.
const Report kNeither{0x00800005, "E::odd()", "e.cpp", 50};
const Report kZero{KEL_SUCCESS, "Z::ok()", "z.cpp", 60};
const Report kMemory{KEL_ERROR_NOT_ENOUGH_MEMORY, "M::allocate()", "m.cpp", 70};
// A more general error that follows kMemory in one case, where the first cause must stay on
// record.
const Report kContainer{KEL_ERROR, "KEL_Vector<T>::push_back()", "kel_vector.h", 80};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// FirstErrorCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const FirstErrorCase& c, std::ostream* os) { *os << c.name; }

class FirstErrorRule : public ::testing::TestWithParam<FirstErrorCase> {};

TEST_P(FirstErrorRule, KeepsTheExpectedRecord) {
    TestManager manager;
    // Each case gets its own empty handler, so the order of the cases does not matter.
    KEL_FirstErrorHandler handler(&manager);
    for (const Report& r : GetParam().reports) {
        handler.status(r.code, r.function, r.file, r.line);
    }
    const KEL_Status& s = handler.status();
    EXPECT_EQ(s.ext_code(), GetParam().value);
    EXPECT_STREQ(s.message(), GetParam().message);
    EXPECT_STREQ(s.file_name(), GetParam().file_name);
    EXPECT_EQ(s.file_line(), GetParam().line);
}

// The cases spell out the rule: an error replaces a stored warning, a stored error stays, and zero
// changes nothing. In WarningsThenErrors the first warning is stored, the second is ignored, the
// first error takes its place and the second error is ignored. A non-zero code with neither bit is
// stored when it comes first and then stays.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FirstErrorRule,
    ::testing::Values(
        FirstErrorCase{"ZeroOnEmpty", {kZero}, 0, "", "", 0},
        FirstErrorCase{
            "ZeroKeepsWarning", {kWarning, kZero}, kWarning.code, "A::warn()", "a.cpp", 10},
        FirstErrorCase{
            "WarningThenError", {kWarning, kError}, kError.code, "C::fail()", "c.cpp", 30},
        FirstErrorCase{
            "ErrorThenWarning", {kError, kWarning}, kError.code, "C::fail()", "c.cpp", 30},
        FirstErrorCase{"ErrorThenError", {kError, kError2}, kError.code, "C::fail()", "c.cpp", 30},
        FirstErrorCase{"ErrorThenZero", {kError, kZero}, kError.code, "C::fail()", "c.cpp", 30},
        FirstErrorCase{
            "TwoWarnings", {kWarning, kWarning2}, kWarning.code, "A::warn()", "a.cpp", 10},
        FirstErrorCase{"WarningsThenErrors",
                       {kWarning, kWarning2, kError, kError2},
                       kError.code,
                       "C::fail()",
                       "c.cpp",
                       30},
        FirstErrorCase{"NeitherBitFirst", {kNeither}, kNeither.code, "E::odd()", "e.cpp", 50},
        FirstErrorCase{"NeitherBitNotReplacedByError",
                       {kNeither, kError},
                       kNeither.code,
                       "E::odd()",
                       "e.cpp",
                       50},
        FirstErrorCase{"NeitherBitNotReplacedByWarning",
                       {kNeither, kWarning},
                       kNeither.code,
                       "E::odd()",
                       "e.cpp",
                       50},
        FirstErrorCase{"MemoryErrorOutlivesContainerError",
                       {kMemory, kContainer},
                       kMemory.code,
                       "M::allocate()",
                       "m.cpp",
                       70}),
    [](const ::testing::TestParamInfo<FirstErrorCase>& info) { return info.param.name; });

TEST(FirstErrorHandler, TwoArgumentReportHasNoFileAndClearStartsOver) {
    TestManager manager;
    manager.status(KEL_WARNING_INVALID_PARAM, "only a message");
    EXPECT_EQ(manager.status().ext_code(), KEL_WARNING_INVALID_PARAM);
    EXPECT_STREQ(manager.status().message(), "only a message");
    EXPECT_STREQ(manager.status().file_name(), "");
    EXPECT_EQ(manager.status().file_line(), 0u);

    // This error would block any later warning, so the warning below can be recorded only if
    // clear_status() really emptied the record.
    manager.status(KEL_ERROR_IO_ERROR, "F::f()", "x/f.cpp", 3);
    manager.clear_status();
    EXPECT_EQ(manager.status().ext_code(), 0u);
    EXPECT_STREQ(manager.status().message(), "");
    // After clearing, a warning is recorded again.
    manager.status(KEL_WARNING_IO_ERROR, "G::g()", "g.cpp", 4);
    EXPECT_EQ(manager.status().ext_code(), KEL_WARNING_IO_ERROR);
}

TEST(Status, TextsAreCutAndFileKeepsItsBaseName) {
    TestManager manager;
    const std::string long_text(300, 'm');
    // The directory is removed before the cut, so 300 letters remain and 255 are kept. Cutting the
    // whole path first would leave only 251 after "dir/".
    const std::string long_file = "dir/" + std::string(300, 'f');
    struct Case {
        const char* message;
        const char* file;
        std::string message_expected;
        std::string file_expected;
    } cases[] = {
        {long_text.c_str(), "a/b/c/kel_x.cpp", std::string(255, 'm'), "kel_x.cpp"},
        {"m", "kel_y.cpp", "m", "kel_y.cpp"},
        {"m", "trailing/", "m", ""},
        {nullptr, nullptr, "", ""},
        {"m", long_file.c_str(), "m", std::string(255, 'f')},
    };
    for (const Case& c : cases) {
        KEL_Status s(manager, KEL_ERROR_INVALID_DATA, c.message, c.file, 9);
        EXPECT_EQ(s.message(), c.message_expected);
        EXPECT_EQ(s.file_name(), c.file_expected);
        EXPECT_EQ(s.file_line(), 9u);
    }
    KEL_Status short_form(manager, KEL_ERROR, long_text.c_str());
    EXPECT_EQ(std::string(short_form.message()), std::string(255, 'm'));
    EXPECT_STREQ(short_form.file_name(), "");
}

TEST(Status, CodeDropsTheExtensionAndAssignmentCopiesAll) {
    TestManager manager;
    KEL_Status s(manager, KEL_ERROR_PLUGIN_NOT_FOUND, "P::load()", "p/p.cpp", 12);
    // The extension 0x20 is cleared here, while ext_code() keeps it.
    EXPECT_EQ(s.code(), 0x82000000u);
    EXPECT_EQ(s.ext_code(), 0x82000020u);

    // Built without a code or text, so the values checked below must come from the assignment.
    KEL_Status copy(manager);
    copy = s;
    EXPECT_EQ(copy.ext_code(), s.ext_code());
    EXPECT_STREQ(copy.message(), "P::load()");
    EXPECT_STREQ(copy.file_name(), "p.cpp");
    EXPECT_EQ(copy.file_line(), 12u);
    KEL_Status& same = copy;
    copy = same;  // self-assignment keeps the record
    EXPECT_STREQ(copy.message(), "P::load()");
}

TEST(Status, CreateIsNullWithoutMemoryAndNothingLeaks) {
    TestManager manager;
    {
        // The fault ends with this block, so the create() after it gets memory.
        testing::AllocationFault fault(1);
        EXPECT_EQ(KEL_Status::create(manager, KEL_ERROR, "x", "y", 1), nullptr);
    }
    EXPECT_EQ(manager.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
    KEL_Status* s = KEL_Status::create(manager, KEL_WARNING, "w");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->message(), "w");
    EXPECT_TRUE(s->destroy());
    EXPECT_EQ(manager.live_blocks(), 0);
}

TEST(Status, DumpMatchesGoldenText) {
    TestManager manager;
    // All four dumps go to this one stream, so their order must match the order in the golden
    // file.
    std::ostringstream out;
    EXPECT_TRUE(
        KEL_Status(manager, KEL_ERROR_PLUGIN_NOT_FOUND, "KEL_Test::run()", "/a/b/kel_test.cpp", 42)
            .dump(out));
    EXPECT_TRUE(KEL_Status(manager).dump(out));
    EXPECT_TRUE(KEL_Status(manager, KEL_WARNING_INVALID_PARAM | 3, "KEL_Header::row_bytes()",
                           "kel_header.cpp", 7)
                    .dump(out));
    // Matches no entry of the name table, which exercises the fallback text.
    EXPECT_TRUE(KEL_Status(manager, 0x80810000, "two categories").dump(out));

    // Binary mode keeps line ends as they are, for a byte-by-byte comparison. The macro must
    // expand to a string literal, since it is joined to the file name at compile time.
    std::ifstream golden(mfp::testing::SourcePath(KEL_FRAMEWORK_TESTDATA "/status_dump.golden"),
                         std::ios::binary);
    ASSERT_TRUE(golden.good());
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(out.str(), expected.str());
}

TEST(Status, DumpReportsABadStream) {
    TestManager manager;
    std::ostringstream out;
    // With badbit set the writes do nothing and good() is false, which dump() must pass on.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(KEL_Status(manager, KEL_ERROR, "x").dump(out));
}

}  // namespace
}  // namespace kel
