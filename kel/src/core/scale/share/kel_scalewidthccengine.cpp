/*
 * Scales rows horizontally with a four-tap cubic kernel, in fixed point or double. initiate()
 * allocates a row with two extra pixels at each end and a table with one entry per output pixel,
 * so positions and weights are worked out once for all rows. execute() reads a row into the padded
 * buffer, repeats its edge pixels outward and convolves it through the table. A vector routine may
 * do the leading part of the row, and convolve() carries on from where it stopped. terminate()
 * gives both tables back.
 */
#include "kel/src/core/scale/public/kel_scalewidthccengine.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scalecubicbytes.h"
#include "kel/src/core/scale/source/kel_scalerounding.h"
#include "kel/src/core/scale/source/kel_scalerow.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleWidthCCEngine::initiate()";

using Fixed = KEL_FixedRealImpl<long, 24ul>;

// What the table and the sums look like in each arithmetic.
template <class A>
struct Arithmetic;

template <>
struct Arithmetic<Fixed> {
    static long weight(double w) { return Fixed(w).raw(); }
    static long index(std::uint32_t n) { return static_cast<long>(n) << 24; }
    static std::uint64_t sample_index(long first) {
        return static_cast<std::uint64_t>(first >> 24);
    }
    // 0x1000000 minus the other three, so that every entry sums to exactly 1.0.
    static long centre(long w0, long w2, long w3) { return Fixed::one - w0 - w2 - w3; }
    // The outer weights can be negative, so a sum can fall below 0 even for unsigned samples; it
    // becomes 0 before rounding.
    static long round_unsigned(long sum) {
        return sum < 0 ? 0 : KEL_ScaleRounding::round_unsigned(sum);
    }
    static long round_signed(long sum) { return KEL_ScaleRounding::round_signed(sum); }
};

template <>
struct Arithmetic<double> {
    static double weight(double w) { return w; }
    static double index(std::uint32_t n) { return n; }
    // Indexes are 32-bit (accepts): one conversion instruction.
    static std::uint64_t sample_index(double first) { return static_cast<std::uint32_t>(first); }
    static double centre(double w0, double w2, double w3) { return ((1 - w0) - w2) - w3; }
    // The sum rounded (negative unsigned sums are 0) and clamped to [lo, hi], without
    // branches: the rounded value is clipped to [lo - 0.5, hi + 0.5], whose truncations are lo
    // and hi since lo <= 0 <= hi, and it then fits int.
    template <bool Unsigned>
    static int clipped(double sum, double low, double high) {
        double r;
        if constexpr (Unsigned) {
            r = (sum < 0 ? 0.0 : sum) + 0.5;
        } else {
            r = sum >= 0 ? sum + 0.5 : sum - 0.5;
        }
        r = r < low ? low : r;
        return static_cast<int>(r > high ? high : r);
    }
};

}  // namespace

template <class T, class A>
bool KEL_ScaleWidthCCEngine<T, A>::accepts(const KEL_Header& header) const {
    return kel_raw_integer_sample_of<T>(header) && padded_row_indexable(4);
}

// The base call comes first because the widths and channel count it sets determine the size of
// both tables, and fill_taps() needs taps allocated. A failure part way frees nothing here; what
// was allocated stays with the engine until terminate().
template <class T, class A>
bool KEL_ScaleWidthCCEngine<T, A>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                            KEL_DstBuffer* dst, unsigned long width, double a,
                                            unsigned short valid_bits) {
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ScaleWidthEngine::initiate(header, src, dst, width)) {
        return false;
    }
    if (!accepts(*header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    padded_line = kel_scale_table<T>(manager(), (src_width + 4) * channels,
                                     {initiate_name, __FILE__, __LINE__});
    if (padded_line == nullptr) {
        return false;
    }
    taps = kel_scale_table<Tap>(manager(), dst_width, {initiate_name, __FILE__, __LINE__});
    if (taps == nullptr) {
        return false;
    }
    fill_taps(a);
    is_unsigned = header->data_type() == KEL_DataType::u_integer_id;
    set_clamp_range(*header, valid_bits);
    return true;
}

// Entry i covers pixels n - 1 to n + 2, where n is the whole part of its position. Going from 2
// pixels to 4, the ratio is 0.5 and positions run from 1.75 to 3.25: the first entry reads padded
// pixels 0 to 3 and the last reads 2 to 5, which is why both ends need two extra pixels.
template <class T, class A>
void KEL_ScaleWidthCCEngine<T, A>::fill_taps(double a) {
    using Math = Arithmetic<A>;
    const double ratio = static_cast<double>(src_width) / static_cast<double>(dst_width);
    const auto last_tap = static_cast<std::uint32_t>(src_width + 1);
    // The centre of output pixel i in padded-row coordinates, by repeated addition.
    double pos = 1.5 + 0.5 * ratio;
    for (std::uint64_t i = 0; i < dst_width; ++i, pos += ratio) {
        // The accumulated position may creep past the last tap; it never leaves the row.
        std::uint32_t n = static_cast<std::uint32_t>(pos);
        double t = pos - n;
        // The last source pixel is padded pixel src_width + 1, and its taps end at src_width + 3,
        // the last pixel in the buffer. With t = 0 the weights are 0, 1, 0, 0, so a position past
        // it copies that pixel.
        if (n > last_tap) {
            n = last_tap;
            t = 0;
        }
        const double u = 1 - t;
        Tap& tap = taps[i];
        tap.first_sample = Math::index(static_cast<std::uint32_t>((n - 1) * channels));
        // At t = 0.5 and a = -0.5 the four weights are -0.0625, 0.5625, 0.5625 and -0.0625; in
        // fixed point that is -0x100000, 0x900000, 0x900000 and -0x100000, adding up to 0x1000000.
        tap.w0 = Math::weight(a * t * (t - 1) * (t - 1));
        tap.w2 = Math::weight(((a + 2) * u * u - u - 1) * -t);
        tap.w3 = Math::weight(a * t * t * u);
        tap.w1 = Math::centre(tap.w0, tap.w2, tap.w3);
    }
}

template <class T, class A>
void KEL_ScaleWidthCCEngine<T, A>::set_clamp_range(const KEL_Header& header,
                                                   unsigned short valid_bits) {
    max_value = std::numeric_limits<T>::max();
    min_value = std::numeric_limits<T>::min();
    if (valid_bits == 0 || header.bits <= valid_bits) {
        return;
    }
    // A 16-bit sample with 12 valid bits shifts by 4: the unsigned maximum becomes 4095, and the
    // signed range -2048 to 2047.
    const unsigned shift = header.bits - valid_bits;
    using U = std::make_unsigned_t<T>;
    max_value = static_cast<T>(static_cast<U>(max_value) >> shift);
    if (std::is_signed_v<T> && header.data_type() != KEL_DataType::u_integer_id) {
        min_value = static_cast<T>(min_value >> shift);
    }
}

template <class T, class A>
bool KEL_ScaleWidthCCEngine<T, A>::read_padded_row() {
    const std::uint64_t ch = channels;
    // The row is read straight into its place after the two left pixels, then the edges are
    // repeated: a b c becomes a a a b c c c. The copies must be renewed after every read, since
    // they depend on that row's own edge pixels.
    if (!src()->get(reinterpret_cast<unsigned char*>(padded_line + 2 * ch), nullptr)) {
        return false;
    }
    T* right = padded_line + (src_width + 2) * ch;
    const T* last = right - ch;
    for (std::uint64_t c = 0; c < ch; ++c) {
        padded_line[c] = padded_line[ch + c] = padded_line[2 * ch + c];
        right[c] = right[ch + c] = last[c];
    }
    return true;
}

namespace {

// Four taps per output sample, rounded and clamped; CH 0 means the run-time count.
template <unsigned CH, bool Unsigned, class T, class Tap, class Math>
void convolve(const T* padded, const Tap* taps, std::uint64_t count, std::uint64_t channels, T* out,
              long lo, long hi, Math) {
    const std::uint64_t ch = CH != 0 ? CH : channels;
    const double low = static_cast<double>(lo) - 0.5;
    const double high = static_cast<double>(hi) + 0.5;
    for (std::uint64_t i = 0; i < count; ++i, out += ch) {
        const Tap& tap = taps[i];
        const T* s = padded + Math::sample_index(tap.first_sample);
        for (std::uint64_t c = 0; c < ch; ++c) {
            using V = decltype(tap.w0);
            // The four taps are the same channel of four neighbouring pixels, hence the steps of
            // ch. Samples 10, 20, 40, 60 under the weights for t = 0.5 and a = -0.5 sum to 29.375
            // and are stored as 29.
            const V sum = static_cast<V>(s[c]) * tap.w0 + static_cast<V>(s[c + ch]) * tap.w1 +
                          static_cast<V>(s[c + 2 * ch]) * tap.w2 +
                          static_cast<V>(s[c + 3 * ch]) * tap.w3;
            if constexpr (std::is_same_v<V, double>) {
                static_assert(sizeof(T) < sizeof(int), "clipped samples fit int");
                out[c] = static_cast<T>(Math::template clipped<Unsigned>(sum, low, high));
            } else {
                long r = Unsigned ? Math::round_unsigned(sum) : Math::round_signed(sum);
                r = r > hi ? hi : r;
                r = r < lo ? lo : r;
                out[c] = static_cast<T>(r);
            }
        }
    }
}

}  // namespace

// The leading samples of an unsigned 8-bit one-channel row in double arithmetic, with vector
// instructions where the CPU has them; the count done.
template <class T, class A>
template <bool Unsigned>
std::uint64_t KEL_ScaleWidthCCEngine<T, A>::vector_samples(T* out, long lo, long hi) const {
    if constexpr (Unsigned && std::is_same_v<T, unsigned char> && std::is_same_v<A, double>) {
        // The routine gets the taps as bare bytes with a stride, so it relies on w0 lying one
        // double into the entry and w3 four doubles in. A reordered Tap has to fail to compile
        // here.
        static_assert(offsetof(Tap, w0) == sizeof(double) &&
                      offsetof(Tap, w3) == 4 * sizeof(double));
        if (channels == 1 || channels == 3) {
            return kel_scale_cubic_bytes_vector(
                padded_line, reinterpret_cast<const unsigned char*>(taps), sizeof(Tap), dst_width,
                channels, static_cast<double>(lo) - 0.5, static_cast<double>(hi) + 0.5, out);
        }
    }
    return 0;
}

template <class T, class A>
template <bool Unsigned>
bool KEL_ScaleWidthCCEngine<T, A>::execute_rounded() {
    // The padded buffer's address doubles as the success sign: null means the row could not be
    // read.
    const auto read = [this] {
        return read_padded_row() ? reinterpret_cast<const unsigned char*>(padded_line) : nullptr;
    };
    return kel_scale_row(
        *src(), *dst(), dst_line_bytes, read, [this](const unsigned char*, unsigned char* row) {
            T* out = reinterpret_cast<T*>(row);
            const long lo = min_value;
            const long hi = max_value;
            // done counts output pixels, so the taps move by done but the output by done *
            // channels: with 8 of 10 pixels done in three channels, convolve() goes on at taps[8]
            // and out + 24 for the last 2.
            const std::uint64_t done = vector_samples<Unsigned>(out, lo, hi);
            kel_scale_by_channels(channels, [&](auto ch) {
                convolve<ch(), Unsigned>(padded_line, taps + done, dst_width - done, channels,
                                         out + done * channels, lo, hi, Arithmetic<A>{});
            });
        });
}

template <class T, class A>
bool KEL_ScaleWidthCCEngine<T, A>::execute() {
    return is_unsigned ? execute_rounded<true>() : execute_rounded<false>();
}

template <class T, class A>
bool KEL_ScaleWidthCCEngine<T, A>::terminate() {
    manager().deallocate(taps);
    taps = nullptr;
    manager().deallocate(padded_line);
    padded_line = nullptr;
    return KEL_ScaleWidthEngine::terminate();
}

// Only the unsigned char and double pairing compiles in the vector routine; the others do the
// whole row in convolve().
template class KEL_ScaleWidthCCEngine<unsigned char, Fixed>;
template class KEL_ScaleWidthCCEngine<char, Fixed>;
template class KEL_ScaleWidthCCEngine<unsigned short, Fixed>;
template class KEL_ScaleWidthCCEngine<short, Fixed>;
template class KEL_ScaleWidthCCEngine<unsigned char, double>;
template class KEL_ScaleWidthCCEngine<char, double>;
template class KEL_ScaleWidthCCEngine<unsigned short, double>;
template class KEL_ScaleWidthCCEngine<short, double>;

}  // namespace kel
