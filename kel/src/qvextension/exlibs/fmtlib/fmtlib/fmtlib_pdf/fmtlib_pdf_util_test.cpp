/*
 * Checks the PDF helpers mostly against independent calculations in Python: datetime for the
 * dates, numpy for the matrices and the written-out formulas for the colours. Each such test
 * passes its inputs as command-line arguments, then reads the script's output back in the same
 * order while calling the helper, so the loops on both sides must stay in step. Escaping, refusals
 * and result mapping use tables with literal expectations.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

constexpr std::uint32_t kInstant = 1707440700u;  // 2024-02-09 01:05:00 UTC

// Fields other than the time and the offset in minutes stay zero.
FMTLIBTime at(std::uint32_t seconds, std::int32_t offset) {
    FMTLIBTime t{};
    t.time = seconds;
    t.timezone = offset;
    return t;
}

// Python's datetime gives the local wall time of the same instant; the offset is printed as
// sign, absolute hours and minutes.
constexpr const char* kDatesPy = R"PY(
import sys
from datetime import datetime, timezone, timedelta
t = int(sys.argv[1])
for off in map(int, sys.argv[2:]):
    local = datetime.fromtimestamp(t, timezone.utc) + timedelta(minutes=off)
    sign = '-' if off < 0 else '+'
    h, m = divmod(abs(off), 60)
    print(local.strftime('D:%Y%m%d%H%M%S') + "%s%02d'%02d'" % (sign, h, m),
          local.strftime('%Y-%m-%dT%H:%M:%S') + '%s%02d:%02d' % (sign, h, m))
)PY";

TEST(PdfUtilDates, MatchPythonDatetime) {
    // Covers both limits, an offset below one hour whose sign is easily lost, and shifts over
    // midnight: -210 turns 01:05 on the 9th into 21:35 on the 8th.
    const int offsets[] = {-2460, -210, -30, 0, 540, 2460};
    std::string args = std::to_string(kInstant);
    for (int off : offsets) args += " " + std::to_string(off);
    int status = -1;
    std::istringstream expected(fmtlib_testing::run_python(kDatesPy, args, &status));
    ASSERT_EQ(status, 0);
    for (int off : offsets) {
        std::string pdf_expected, iso_expected;
        // Neither date form contains a blank, so each line of the script splits cleanly into two
        // words.
        expected >> pdf_expected >> iso_expected;
        const FMTLIBTime t = at(kInstant, off);
        // These are the smallest sizes the two calls accept, so the test also shows that the full
        // text and its zero fit.
        char pdf[24], iso[26];
        ASSERT_EQ(FmtLibPdfUtilTm2PdfDate(7, &t, pdf, sizeof pdf), 0);
        ASSERT_EQ(FmtLibPdfUtilTm2IsoDate(7, &t, iso, sizeof iso), 0);
        EXPECT_EQ(pdf, pdf_expected) << off;
        EXPECT_EQ(iso, iso_expected) << off;
    }
    // The expected text is spelled out once more so that the sign rule is pinned without relying
    // on the script, which applies the same rule.
    const FMTLIBTime t = at(kInstant, -30);
    char pdf[24];
    ASSERT_EQ(FmtLibPdfUtilTm2PdfDate(7, &t, pdf, sizeof pdf), 0);
    EXPECT_STREQ(pdf, "D:20240209003500-00'30'");
}

TEST(PdfUtilDates, RefusalsLeaveTheDestinationUnwritten) {
    // One expected code serves both date calls; only the sizes differ, since the two forms have
    // different minimums.
    struct Case {
        bool null_time;
        std::int32_t offset;
        std::int32_t pdf_size, iso_size;
        int expected;
    };
    // The offsets are one minute past either limit and the sizes one byte under each minimum. In
    // each row the other arguments are valid, so a refusal can have only one cause.
    const Case cases[] = {{false, 2461, 64, 64, FMTLIB_PDF_ERR_BAD_VALUE},
                          {false, -2461, 64, 64, FMTLIB_PDF_ERR_BAD_VALUE},
                          {false, 0, 23, 25, FMTLIB_PDF_ERR_BAD_VALUE},
                          {true, 0, 64, 64, FMTLIB_PDF_ERR_DATA}};
    for (const Case& c : cases) {
        const FMTLIBTime t = at(kInstant, c.offset);
        char pdf[64], iso[64];
        // The fill makes a write visible: no date starts with '#', so the first byte shows whether
        // the destination was touched.
        std::memset(pdf, '#', sizeof pdf);
        std::memset(iso, '#', sizeof iso);
        const FMTLIBTime* time = c.null_time ? nullptr : &t;
        EXPECT_EQ(FmtLibPdfUtilTm2PdfDate(7, time, pdf, c.pdf_size), c.expected);
        EXPECT_EQ(FmtLibPdfUtilTm2IsoDate(8, time, iso, c.iso_size), c.expected);
        EXPECT_EQ(pdf[0], '#');
        EXPECT_EQ(iso[0], '#');
    }
    const FMTLIBTime t = at(kInstant, 0);
    // The size is sufficient here, so only the null destination can cause the refusal.
    EXPECT_EQ(FmtLibPdfUtilTm2PdfDate(7, &t, nullptr, 24), FMTLIB_PDF_ERR_DATA);
}

TEST(PdfUtilEscape, Table) {
    // A case expects either the escaped length without the zero, or -1; the text is compared only
    // in the first case.
    struct Case {
        std::string src;
        std::int32_t dest_size;
        int expected;
        std::string escaped;
    };
    const Case cases[] = {
        {"a(b)\\c", 32, 9, "a\\(b\\)\\\\c"},
        {"\t\n\f\r", 32, 8, "\\t\\n\\f\\r"},
        {"abc", 3, -1, ""},  // destination of exactly the source length
        {"", 1, 0, ""},      // only the zero
        {"(", 2, -1, ""},    // two bytes left for the escape, none for the zero
        {"(", 3, 2, "\\("},
        {"ab", 3, 2, "ab"},
        {"abc", 4, 3, "abc"},  // two bytes left before the last byte suffice
        {"a(", 3, -1, ""},     // its escape takes the room of the zero
        {std::string("x\0y", 3), 8, 3, std::string("x\0y", 3)},
    };
    for (const Case& c : cases) {
        // The real buffer is larger than the size passed in, and its non-zero fill means that a
        // zero found after the text was put there by the call.
        std::vector<std::uint8_t> dest(64, 0xEE);
        const int r = FmtLibPdfUtilEscape(7, dest.data(), c.dest_size,
                                          reinterpret_cast<const std::uint8_t*>(c.src.data()),
                                          static_cast<std::int32_t>(c.src.size()));
        EXPECT_EQ(r, c.expected) << c.src;
        if (r >= 0) {
            // Comparing by length instead of as a C string lets the case with an embedded zero be
            // checked in full.
            EXPECT_EQ(std::string(dest.begin(), dest.begin() + r), c.escaped);
            EXPECT_EQ(dest[static_cast<std::size_t>(r)], 0);
        }
    }
    std::uint8_t dest[4];
    const std::uint8_t src[] = {'a'};
    // A negative length has to be refused before the loop, which would otherwise run no steps and
    // report success.
    EXPECT_EQ(FmtLibPdfUtilEscape(7, dest, sizeof dest, src, -1), -1);
}

// numpy's 3 x 3 products of the PDF matrices [a b 0; c d 0; e f 1].
constexpr const char* kMatrixPy = R"PY(
import numpy as np, sys
v = list(map(float, sys.argv[1:]))
for i in range(0, len(v), 12):
    a, b = v[i:i + 6], v[i + 6:i + 12]
    m = lambda x: np.array([[x[0], x[1], 0], [x[2], x[3], 0], [x[4], x[5], 1]])
    p = m(a) @ m(b)
    print(' '.join(repr(float(x)) for x in [p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]]))
)PY";

TEST(PdfUtilMatrix, ProductsMatchNumpy) {
    // Each row holds the six numbers of the first matrix and then the six of the second, the same
    // grouping by 12 that the script uses.
    std::vector<std::array<double, 12>> pairs = {
        {1, 0, 0, 1, 0, 0, 2.5, 0.5, -1, 3, 7, -9},
        {1, 0, 0, 1, 10, 20, 2, 0, 0, 2, 0, 0},
        {0.7071, 0.7071, -0.7071, 0.7071, 3.25, -1.5, 612, 0, 0, 792, 12.5, 30}};
    std::string args;
    for (const auto& p : pairs) {
        for (double v : p) {
            char num[32];
            // Seventeen significant digits carry a double through text without loss, so both sides
            // multiply the same values.
            std::snprintf(num, sizeof num, " %.17g", v);
            args += num;
        }
    }
    int status = -1;
    std::istringstream expected(fmtlib_testing::run_python(kMatrixPy, args, &status));
    ASSERT_EQ(status, 0);
    for (const auto& p : pairs) {
        double r[6];
        FmtLibPdfUtilMultiplyCTM(7, p.data(), p.data() + 6, r);
        for (double v : r) {
            double e = 0;
            expected >> e;
            // The tolerance grows with the expected value and stays at 1e-9 near zero, as numpy
            // may round its sums differently.
            EXPECT_NEAR(v, e, 1e-9 * (1 + std::abs(e)));
        }
    }
    double a[6] = {1, 0, 0, 1, 10, 20};
    const double b[6] = {2, 0, 0, 2, 0, 0};
    FmtLibPdfUtilMultiplyCTM(7, a, b, a);  // into its own operand
    EXPECT_EQ(std::vector<double>(a, a + 6), (std::vector<double>{2, 0, 0, 2, 20, 40}));
}

// The conversions by their formulas in python, with the single-precision factors.
constexpr const char* kColourPy = R"PY(
import struct, sys
f = lambda x: struct.unpack('f', struct.pack('f', x))[0]
f32 = lambda x: struct.unpack('f', struct.pack('f', x))[0]
k1, k2, k3, k4 = f(1.402), f(0.34414), f(0.71414), f(1.772)
clamp = lambda v, lo, hi: min(max(v, lo), hi)
for c in map(int, sys.argv[1:]):
    p, q, r = c & 255, (c >> 8) & 255, (c >> 16) & 255
    rgb = [p + k1 * (r - 128), p - k2 * (q - 128) - k3 * (r - 128), p + k4 * (q - 128)]
    b = [clamp(int(v + 0.5), 0, 255) for v in rgb]
    d = [clamp(v / 255, 0.0, 1.0) for v in rgb]
    e = [f32(f32(x) / f32(255.0)) for x in (p, q, r)]
    print(*b, *(repr(x) for x in d + e))
)PY";

TEST(PdfUtilColour, YccAndRgbMatchTheFormulas) {
    std::vector<std::uint32_t> colours;
    // Steps of 51 hit 0 and 255 exactly, giving 6 values a component and 216 colours, including
    // many whose results need clamping.
    for (std::uint32_t y = 0; y < 256; y += 51) {
        for (std::uint32_t cb = 0; cb < 256; cb += 51) {
            for (std::uint32_t cr = 0; cr < 256; cr += 51)
                colours.push_back(y | cb << 8 | cr << 16);
        }
    }
    // Both chroma terms vanish here, so all three results must be 128.
    colours.push_back(128 | 128 << 8 | 128 << 16);
    // Red comes to about 433 before clamping, far beyond a byte.
    colours.push_back(255 | 128 << 8 | 255 << 16);
    std::string args;
    for (std::uint32_t c : colours) args += " " + std::to_string(c);
    int status = -1;
    std::istringstream expected(fmtlib_testing::run_python(kColourPy, args, &status));
    ASSERT_EQ(status, 0);
    for (std::uint32_t c : colours) {
        int eb[3];
        double ed[3], er[3];
        // A line holds nine values: the YCbCr result as three bytes, the same as three doubles,
        // then the RGB result. Python's repr reads back to the identical double, which allows
        // exact comparison below.
        expected >> eb[0] >> eb[1] >> eb[2] >> ed[0] >> ed[1] >> ed[2] >> er[0] >> er[1] >> er[2];
        std::uint8_t b[3];
        FmtLibPdfUtilYccToRgb(7, &b[0], &b[1], &b[2], c);
        double d[3], r[3];
        FmtLibPdfUtilAbcToDoubleRgb(7, &d[0], &d[1], &d[2], c, FMTLIB_PDF_CS_YCC);
        FmtLibPdfUtilAbcToDoubleRgb(7, &r[0], &r[1], &r[2], c, FMTLIB_PDF_CS_RGB);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(b[i], eb[i]) << c;
            EXPECT_EQ(d[i], ed[i]) << c;
            EXPECT_EQ(r[i], er[i]) << c;
        }
    }
    std::uint8_t r = 0, g = 0, b = 0;
    FmtLibPdfUtilYccToRgb(7, &r, &g, &b, 255 | 128 << 8 | 255 << 16);
    // A cast without the clamp would give 177 here.
    EXPECT_EQ(r, 255);
}

TEST(PdfUtilColour, UnknownColourSpaceKeepsTheOutputsClamped) {
    // One preset lies inside 0..1, one above and one below, so the test can tell a value left
    // alone from a clamped one.
    double r = 0.25, g = 2.0, b = -1.0;
    FmtLibPdfUtilAbcToDoubleRgb(7, &r, &g, &b, 0xFFFFFF, 0x30002);
    EXPECT_EQ(r, 0.25);
    EXPECT_EQ(g, 1.0);
    EXPECT_EQ(b, 0.0);
    double x = 0, y = 0, z = 0;
    FmtLibPdfUtilRgbToXyz(7, &x, &y, &z, 0x030201);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
    EXPECT_EQ(z, 3.0);
}

TEST(PdfUtilSecLib, ResultTable) {
    // The expected numbers are literals, not the library's constants, so a changed constant fails
    // the test. The last two inputs, -2 and 5, have no mapping of their own and must share the
    // code of -1.
    const std::pair<int, int> cases[] = {{0, 0},      {-1, -121},  {-10, -126},
                                         {-11, -127}, {-12, -128}, {-20, -129},
                                         {-21, -130}, {-2, -121},  {5, -121}};
    for (const auto& [result, expected] : cases) {
        EXPECT_EQ(FmtLibPdfUtilCvtSecLibErr(7, result), expected) << result;
    }
}

}  // namespace
