// Multi-bit operators through the front: the sample rules row by row, then random images at
// random positions against OpenCV (8 and 16-bit saturating arithmetic and bitwise ops) and
// against a wide reference for what OpenCV does not saturate or round alike.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <opencv2/core.hpp>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "kel/src/core/operation/testing/kel_oppixelstesting.h"

namespace kel {
namespace {

using oppixels_test::Picture;
using P = KEL_PixelOperator;
// __int128 is not standard C++; __extension__ keeps a pedantic build from warning about it.
__extension__ typedef __int128 Int128;

// Maps a C++ sample type to the data type that a picture declares. The s8 cases use plain char, so
// they rely on a platform where char is signed.
template <class T>
const KEL_DataType* type_of() {
    if constexpr (std::is_floating_point_v<T>) {
        return KEL_DataType::floating_id;
    } else if constexpr (std::is_signed_v<T>) {
        return KEL_DataType::s_integer_id;
    } else {
        return KEL_DataType::u_integer_id;
    }
}

// Packs typed samples into a picture without row padding. The depth comes from sizeof(T), and the
// caller must pass exactly width x height x channels samples, as the count is not checked here.
template <class T>
Picture picture_of(std::uint64_t width, std::uint64_t height, std::uint16_t channels,
                   const std::vector<T>& samples) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = sizeof(T) * 8;
    p.channels = channels;
    p.type = type_of<T>();
    p.samples.resize(samples.size() * sizeof(T));
    std::memcpy(p.samples.data(), samples.data(), p.samples.size());
    return p;
}

// Expected values are turned into bytes so that the table below can hold all sample types in one
// Row and compare them exactly.
template <class T>
std::vector<unsigned char> bytes_of(T v) {
    std::vector<unsigned char> b(sizeof(T));
    std::memcpy(b.data(), &v, sizeof(T));
    return b;
}

// Op on one base sample a and one operand sample b, through the front.
template <class Op, class T>
std::vector<unsigned char> one(T a, T b) {
    const oppixels_test::Output out =
        oppixels_test::lay(picture_of<T>(1, 1, 1, {a}), picture_of<T>(1, 1, 1, {b}), nullptr, 0, 0,
                           oppixels_test::unmasked<Op>());
    // EXPECT, not ASSERT: this function returns a value, which ASSERT does not allow, and the
    // other rows should still be computed.
    EXPECT_EQ(out.status, 0u) << out.message;
    return out.bytes;
}

// Pins the result of single samples at the edges of each type's range, where clamping, truncation
// and the treatment of NaN and infinity show.
TEST(OpPixels8xNBits, SampleRules) {
    const float fmax = FLT_MAX;
    const double dmax = DBL_MAX;
    const double inf = std::numeric_limits<double>::infinity();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    // The bits are copied with memcpy because a conversion from the integer would keep its numeric
    // value instead of its bit pattern.
    std::uint64_t payload_bits = 0x7FF4000000C0FFEEull;  // a NaN with a payload
    double payload;
    std::memcpy(&payload, &payload_bits, 8);
    struct Row {
        const char* name;
        std::vector<unsigned char> got;
        std::vector<unsigned char> want;
    };
    // The normalised product divides by the type's maximum and truncates: 254 x 254 = 64516, and
    // 64516 / 255 gives 253, while 1 x 254 gives 0. Integers clamp, so -128 x -1 = 128 becomes 127
    // in s8. Float and double differ: a float NaN stays NaN, but a double result that is not
    // finite becomes the positive or negative maximum by the signs of its operands. That is why -1
    // + inf and 0 x inf both give -dmax.
    const Row rows[] = {
        {"u8 254 x 254 normalised", one<P::MultiplyWithNormalization, unsigned char>(254, 254),
         bytes_of<unsigned char>(253)},
        {"u8 255 x 255 normalised", one<P::MultiplyWithNormalization, unsigned char>(255, 255),
         bytes_of<unsigned char>(255)},
        {"u8 128 x 255 normalised", one<P::MultiplyWithNormalization, unsigned char>(128, 255),
         bytes_of<unsigned char>(128)},
        {"u8 1 x 254 normalised", one<P::MultiplyWithNormalization, unsigned char>(1, 254),
         bytes_of<unsigned char>(0)},
        {"u8 200 + 100", one<P::Add, unsigned char>(200, 100), bytes_of<unsigned char>(255)},
        {"u8 100 - 200", one<P::Sub, unsigned char>(100, 200), bytes_of<unsigned char>(0)},
        {"u8 16 x 16", one<P::Multiply, unsigned char>(16, 16), bytes_of<unsigned char>(255)},
        {"s8 -128 x -1", one<P::Multiply, char>(-128, -1), bytes_of<char>(127)},
        {"s8 -128 x 127", one<P::Multiply, char>(-128, 127), bytes_of<char>(-128)},
        {"s8 -100 - 100", one<P::Sub, char>(-100, 100), bytes_of<char>(-128)},
        {"s16 -32768 x -1", one<P::Multiply, short>(-32768, -1), bytes_of<short>(32767)},
        {"u16 65535 x 65535 normalised",
         one<P::MultiplyWithNormalization, unsigned short>(65535, 65535),
         bytes_of<unsigned short>(65535)},
        {"u16 32768 x 2 normalised", one<P::MultiplyWithNormalization, unsigned short>(32768, 2),
         bytes_of<unsigned short>(1)},
        {"u16 65535 x 65535", one<P::Multiply, unsigned short>(65535, 65535),
         bytes_of<unsigned short>(65535)},
        {"u32 4294967295 + 1", one<P::Add, unsigned int>(4294967295u, 1),
         bytes_of<unsigned int>(4294967295u)},
        {"u32 0 - 1", one<P::Sub, unsigned int>(0, 1), bytes_of<unsigned int>(0)},
        {"u32 max x max normalised",
         one<P::MultiplyWithNormalization, unsigned int>(4294967295u, 4294967295u),
         bytes_of<unsigned int>(4294967295u)},
        {"u32 2147483648 x 2 normalised",
         one<P::MultiplyWithNormalization, unsigned int>(2147483648u, 2),
         bytes_of<unsigned int>(1)},
        {"s32 min - 1", one<P::Sub, int>(INT32_MIN, 1), bytes_of<int>(INT32_MIN)},
        {"s32 65536 x 65536", one<P::Multiply, int>(65536, 65536), bytes_of<int>(INT32_MAX)},
        {"float 3e38 + 3e38", one<P::Add, float>(3e38f, 3e38f), bytes_of<float>(fmax)},
        {"float max + max", one<P::Add, float>(fmax, fmax), bytes_of<float>(fmax)},
        {"float inf + 1", one<P::Add, float>(INFINITY, 1), bytes_of<float>(fmax)},
        {"float 1e30 x -1e30", one<P::Multiply, float>(1e30f, -1e30f), bytes_of<float>(-fmax)},
        {"float NaN + 1", one<P::Add, float>(fnan, 1), bytes_of<float>(fnan)},
        {"double max + max", one<P::Add, double>(dmax, dmax), bytes_of<double>(dmax)},
        {"double inf + 1", one<P::Add, double>(inf, 1), bytes_of<double>(dmax)},
        {"double NaN + 1", one<P::Add, double>(NAN, 1), bytes_of<double>(-dmax)},
        {"double -1 + inf", one<P::Add, double>(-1, inf), bytes_of<double>(-dmax)},
        {"double max - (-max)", one<P::Sub, double>(dmax, -dmax), bytes_of<double>(dmax)},
        {"double -max x -2", one<P::Multiply, double>(-dmax, -2), bytes_of<double>(dmax)},
        {"double 0 x inf", one<P::Multiply, double>(0, inf), bytes_of<double>(-dmax)},
        {"double NaN payload overwrite", one<P::Overwrite, double>(1.5, payload),
         bytes_of<double>(payload)},
    };
    // All results were computed while the table was built; the name tells which row differs.
    for (const Row& row : rows) {
        EXPECT_EQ(row.got, row.want) << row.name;
    }
    // Ties the float clamp to a written-out number, so the rows above do not rest on the FLT_MAX
    // macro alone.
    EXPECT_EQ(3.4028234663852886e38, static_cast<double>(fmax));
}

// A random placement that overlaps the base, negative positions included.
struct Placing {
    // Sizes of base (bw, bh) and operand (ow, oh) in pixels, and the operand's position relative
    // to the base's top left pixel.
    std::uint64_t bw, bh, ow, oh;
    std::int64_t x, y;
};

// The sizes start at 1, and an operand may be larger than the base, so it can stick out on several
// sides at once.
Placing random_placing(std::mt19937& rng) {
    Placing p{};
    p.bw = 1 + rng() % 37;
    p.bh = 1 + rng() % 13;
    p.ow = 1 + rng() % 45;
    p.oh = 1 + rng() % 17;
    // The draw covers -(ow - 1) to bw - 1, which leaves at least one shared column. With bw = 4
    // and ow = 3 the remainder is 0 to 5 and x is -2 to 3. The subtraction is done on signed
    // values, since unsigned ones would wrap below zero.
    p.x =
        static_cast<std::int64_t>(rng() % (p.bw + p.ow - 1)) - static_cast<std::int64_t>(p.ow - 1);
    p.y =
        static_cast<std::int64_t>(rng() % (p.bh + p.oh - 1)) - static_cast<std::int64_t>(p.oh - 1);
    return p;
}

// Samples of T: for floats, ordinary values mixed with huge ones, infinities and NaNs.
template <class T>
std::vector<T> random_samples(std::size_t n, std::mt19937& rng) {
    std::vector<T> v(n);
    for (T& s : v) {
        if constexpr (std::is_floating_point_v<T>) {
            const T special[] = {std::numeric_limits<T>::max(),
                                 -std::numeric_limits<T>::max(),
                                 std::numeric_limits<T>::infinity(),
                                 -std::numeric_limits<T>::infinity(),
                                 std::numeric_limits<T>::quiet_NaN(),
                                 T(0),
                                 T(-0.0)};
            // Seven draws in sixteen pick a special value, so pairs such as inf and NaN meet often
            // even in small images.
            const unsigned pick = rng() % 16;
            s = pick < 7 ? special[pick]
                         : static_cast<T>(std::uniform_real_distribution<double>(-1e3, 1e3)(rng) *
                                          std::pow(10.0, double(rng() % 40)));
        } else {
            // Filling the sample from raw random bits lets any integer value of T occur, the
            // extremes included, so that clamping is exercised.
            std::uint64_t bits = (std::uint64_t{rng()} << 32) | rng();
            std::memcpy(&s, &bits, sizeof(T));
        }
    }
    return v;
}

// Knows four sample types only. Any T other than the first three ends up as signed 16-bit, so a
// new type needs its own branch before it is compared with OpenCV.
template <class T>
int cv_type(int channels) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        return CV_MAKETYPE(CV_8U, channels);
    } else if constexpr (std::is_same_v<T, char>) {
        return CV_MAKETYPE(CV_8S, channels);
    } else if constexpr (std::is_same_v<T, unsigned short>) {
        return CV_MAKETYPE(CV_16U, channels);
    } else {
        return CV_MAKETYPE(CV_16S, channels);
    }
}

// The wide reference: the exact result in __int128 or long double, then the type's rule.
template <class Op, class T>
T reference(T a, T b) {
    if constexpr (std::is_same_v<Op, P::Overwrite>) {
        return b;
    } else if constexpr (std::is_floating_point_v<T>) {
        // positive records whether the operand signs alone call for a positive result. It is
        // needed for doubles, where an infinite or NaN r no longer decides which limit to take.
        long double r = 0;
        bool positive = false;
        if constexpr (std::is_same_v<Op, P::Add>) {
            r = (long double)a + b;
            positive = a > 0 && b > 0;
        } else if constexpr (std::is_same_v<Op, P::Sub>) {
            r = (long double)a - b;
            positive = a > 0 && b < 0;
        } else {
            r = (long double)a * b;
            positive = (a > 0 && b > 0) || (a < 0 && b < 0);
        }
        const long double top = std::numeric_limits<T>::max();
        if constexpr (std::is_same_v<T, float>) {
            // Both comparisons are false for a NaN, so it falls through to the cast and stays NaN;
            // infinities are clamped like any other overflow.
            return r > top ? FLT_MAX : r < -top ? -FLT_MAX : static_cast<float>(r);
        } else {
            // For -1 + inf, r is not finite and positive is false, so the result is -DBL_MAX
            // although the sum itself is +inf.
            return std::isfinite(r) && std::fabs(r) <= top ? static_cast<double>(r)
                   : positive                              ? DBL_MAX
                                                           : -DBL_MAX;
        }
    } else {
        // The signed 128-bit type holds the sums, differences and products of 32-bit samples
        // exactly, and lets an unsigned 0 - 1 go down to -1 so that the clamp can bring it back to
        // 0.
        Int128 r = 0;
        if constexpr (std::is_same_v<Op, P::Add>) {
            r = (Int128)a + b;
        } else if constexpr (std::is_same_v<Op, P::Sub>) {
            r = (Int128)a - b;
        } else if constexpr (std::is_same_v<Op, P::Multiply>) {
            r = (Int128)a * b;
        } else {
            // Every operator not named above lands here, so the bitwise ones must be tested with a
            // cv_op. The division truncates: 32768 x 2 / 65535 gives 1 in u16.
            r = (Int128)a * b / std::numeric_limits<T>::max();
        }
        const Int128 lo = std::numeric_limits<T>::min();
        const Int128 hi = std::numeric_limits<T>::max();
        return static_cast<T>(r < lo ? lo : r > hi ? hi : r);
    }
}

// Equal bytes match for any type. For floating samples two NaNs also match whatever their
// payloads, but 0 and -0 differ, so the sign of a zero is still tested. A floating sample of any
// size but 4 is read as 8 bytes.
bool same_sample(const unsigned char* a, const unsigned char* b, std::size_t size, bool floating) {
    if (std::memcmp(a, b, size) == 0) {
        return true;
    }
    if (!floating) {
        return false;
    }
    if (size == 4) {
        float x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return std::isnan(x) && std::isnan(y);
    }
    double x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    return std::isnan(x) && std::isnan(y);
}

// The expected output: the base with the overlap replaced, by OpenCV when cv_op is given.
template <class Op, class T, class CvOp>
std::vector<unsigned char> expected(const Placing& at, int channels, const std::vector<T>& base,
                                    const std::vector<T>& operand, CvOp&& cv_op) {
    // Cuts the operand's rectangle to the base; x1 and y1 are exclusive. With x = -2, ow = 5 and
    // bw = 4 the covered columns are 0 to 2.
    const std::int64_t x0 = std::max<std::int64_t>(at.x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(at.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(at.bw, at.x + std::int64_t(at.ow));
    const std::int64_t y1 = std::min<std::int64_t>(at.bh, at.y + std::int64_t(at.oh));
    // Starting from a copy of the base leaves the samples outside the overlap as they were, so the
    // comparison also catches writes beyond it.
    std::vector<T> out = base;
    // cv_op arrives as an lvalue, so CvOp is deduced as a reference; without decay_t the nullptr
    // case would not be recognised.
    if constexpr (!std::is_same_v<std::decay_t<CvOp>, std::nullptr_t>) {
        const int type = cv_type<T>(channels);
        // These Mats wrap the vectors instead of copying them. The const_cast is there only
        // because the constructor takes a mutable pointer; b and o are just read.
        cv::Mat b(int(at.bh), int(at.bw), type, const_cast<T*>(base.data()));
        cv::Mat o(int(at.oh), int(at.ow), type, const_cast<T*>(operand.data()));
        cv::Mat d(int(at.bh), int(at.bw), type, out.data());
        const cv::Rect roi(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
        // The same overlap seen from the operand: at x = -2 its first two columns lie outside the
        // base, so the region starts at column 2.
        const cv::Rect oroi(int(x0 - at.x), int(y0 - at.y), roi.width, roi.height);
        // OpenCV keeps a destination that already has the right size and type, so the result is
        // written through d_roi straight into out.
        cv::Mat d_roi = d(roi);
        cv_op(b(roi), o(oroi), d_roi);
    } else {
        for (std::int64_t r = y0; r < y1; ++r) {
            // c counts samples, not pixels. With three channels, x = -1 and y = 0, base samples 0
            // to 2 pair with operand samples 3 to 5, the operand's second pixel.
            for (std::int64_t c = x0 * channels; c < x1 * channels; ++c) {
                const std::size_t i = std::size_t(r * std::int64_t(at.bw) * channels + c);
                const std::size_t j = std::size_t((r - at.y) * std::int64_t(at.ow) * channels +
                                                  (c - at.x * channels));
                out[i] = reference<Op, T>(base[i], operand[j]);
            }
        }
    }
    std::vector<unsigned char> bytes(out.size() * sizeof(T));
    std::memcpy(bytes.data(), out.data(), bytes.size());
    return bytes;
}

// Random images of T at random positions: Op through the front against cv_op (or the wide
// reference when it is nullptr).
template <class Op, class T, class CvOp = std::nullptr_t>
void against(const char* name, CvOp cv_op = nullptr) {
    // Seeding from the name gives each case its own images and repeats them on the next run with
    // the same standard library.
    std::mt19937 rng(std::hash<std::string>()(name) & 0xFFFFFFFFu);
    for (int round = 0; round < 24; ++round) {
        const Placing at = random_placing(rng);
        // Alternates one and three channels, so that a mix-up of pixels and samples shows.
        const int channels = round % 2 == 0 ? 1 : 3;
        const std::vector<T> base = random_samples<T>(at.bw * at.bh * channels, rng);
        const std::vector<T> operand = random_samples<T>(at.ow * at.oh * channels, rng);
        const oppixels_test::Output out =
            oppixels_test::lay(picture_of<T>(at.bw, at.bh, channels, base),
                               picture_of<T>(at.ow, at.oh, channels, operand), nullptr, at.x, at.y,
                               oppixels_test::unmasked<Op>());
        const std::vector<unsigned char> want = expected<Op, T>(at, channels, base, operand, cv_op);
        ASSERT_EQ(out.status, 0u) << name << ": " << out.message;
        // The sizes must agree before the loop, which indexes both buffers by the length of want.
        // A failed ASSERT leaves only this call; the test goes on with its next case.
        ASSERT_EQ(out.bytes.size(), want.size()) << name;
        for (std::size_t i = 0; i < want.size(); i += sizeof(T)) {
            ASSERT_TRUE(
                same_sample(&out.bytes[i], &want[i], sizeof(T), std::is_floating_point_v<T>))
                << name << " round " << round << " sample " << i / sizeof(T) << " at (" << at.x
                << ", " << at.y << ")";
        }
    }
}

// The wrappers give the OpenCV functions, which have further default arguments, the one
// three-argument shape that expected() calls.
const auto cv_add = [](const cv::Mat& a, const cv::Mat& b, cv::Mat& d) { cv::add(a, b, d); };
const auto cv_sub = [](const cv::Mat& a, const cv::Mat& b, cv::Mat& d) { cv::subtract(a, b, d); };
const auto cv_mul = [](const cv::Mat& a, const cv::Mat& b, cv::Mat& d) { cv::multiply(a, b, d); };
const auto cv_and = [](const cv::Mat& a, const cv::Mat& b, cv::Mat& d) {
    cv::bitwise_and(a, b, d);
};
const auto cv_or = [](const cv::Mat& a, const cv::Mat& b, cv::Mat& d) { cv::bitwise_or(a, b, d); };
const auto cv_xor = [](const cv::Mat& a, const cv::Mat& b, cv::Mat& d) {
    cv::bitwise_xor(a, b, d);
};
// Overwrite ignores the base, hence the unnamed first parameter.
const auto cv_copy = [](const cv::Mat&, const cv::Mat& b, cv::Mat& d) { b.copyTo(d); };

// Multiply appears for 8 bits only; the 16-bit products are checked against the wide reference in
// the next test.
TEST(OpPixels8xNBits, EightAndSixteenBitsAgainstOpenCV) {
    against<P::Add, unsigned char>("add u8", cv_add);
    against<P::Add, char>("add s8", cv_add);
    against<P::Add, unsigned short>("add u16", cv_add);
    against<P::Add, short>("add s16", cv_add);
    against<P::Sub, unsigned char>("sub u8", cv_sub);
    against<P::Sub, char>("sub s8", cv_sub);
    against<P::Sub, unsigned short>("sub u16", cv_sub);
    against<P::Sub, short>("sub s16", cv_sub);
    against<P::Multiply, unsigned char>("mul u8", cv_mul);
    against<P::Multiply, char>("mul s8", cv_mul);
    against<P::And, unsigned char>("and u8", cv_and);
    against<P::And, unsigned short>("and u16", cv_and);
    against<P::Or, unsigned char>("or u8", cv_or);
    against<P::Or, unsigned short>("or u16", cv_or);
    against<P::Xor, unsigned char>("xor u8", cv_xor);
    against<P::Xor, unsigned short>("xor u16", cv_xor);
    against<P::Overwrite, unsigned char>("overwrite u8", cv_copy);
    against<P::Overwrite, short>("overwrite s16", cv_copy);
}

// With no cv_op given, expected() goes through reference(). OpenCV does not saturate 32-bit
// integer results, so those types belong here. For the floating overwrites NaN payloads are not
// compared; the payload row in SampleRules does that.
TEST(OpPixels8xNBits, WideTypesAgainstWideReference) {
    against<P::Multiply, unsigned short>("mul u16");
    against<P::Multiply, short>("mul s16");
    against<P::MultiplyWithNormalization, unsigned char>("norm u8");
    against<P::MultiplyWithNormalization, unsigned short>("norm u16");
    against<P::MultiplyWithNormalization, unsigned int>("norm u32");
    against<P::Add, unsigned int>("add u32");
    against<P::Add, int>("add s32");
    against<P::Sub, unsigned int>("sub u32");
    against<P::Sub, int>("sub s32");
    against<P::Multiply, unsigned int>("mul u32");
    against<P::Multiply, int>("mul s32");
    against<P::Add, float>("add float");
    against<P::Sub, float>("sub float");
    against<P::Multiply, float>("mul float");
    against<P::Add, double>("add double");
    against<P::Sub, double>("sub double");
    against<P::Multiply, double>("mul double");
    against<P::Overwrite, unsigned int>("overwrite u32");
    against<P::Overwrite, int>("overwrite s32");
    against<P::Overwrite, float>("overwrite float");
    against<P::Overwrite, double>("overwrite double");
}

}  // namespace
}  // namespace kel
