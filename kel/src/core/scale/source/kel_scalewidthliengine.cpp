/*
 * Scales row width by linear interpolation, in 24-bit fixed point or in double. initiate() fills a
 * table with one entry for each output pixel, holding the offset of the left neighbour and the
 * weight of the right one. Table building also finds lead and trail, which split a row into copies
 * of the first pixel, interpolated pixels and copies of the last. execute() applies the same table
 * and split to each row, and terminate() gives the table back.
 */
#include "kel/src/core/scale/public/kel_scalewidthliengine.h"

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scalelibytes.h"
#include "kel/src/core/scale/source/kel_scalerounding.h"
#include "kel/src/core/scale/source/kel_scalerow.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleWidthLIEngine::initiate()";

using Fixed = KEL_FixedRealImpl<long, 24ul>;
// The low 24 bits of an entry are the weight, the bits above them the element offset. With one
// channel, 1.25 is stored as 0x1400000: offset 1, weight 0x400000, a quarter.
constexpr long kWeightMask = Fixed::one - 1;

// One entry of the position table, and its two halves read back, in each arithmetic.
template <class R>
struct Positions;

template <>
struct Positions<Fixed> {
    static long entry(double p, std::uint32_t n, std::uint32_t channels) {
        // n is the whole part of p. Offsets are multiplied out in 32 bits before the shift, so the
        // padded row must be indexable in 32 bits; accepts() asks for that before a table is
        // built.
        const long q = Fixed(p).raw();
        const long whole = static_cast<long>(n) << 24;
        // A fraction that rounds up to a whole pixel starts at the next pixel with weight 0.
        if (q == whole + Fixed::one) {
            return static_cast<long>((n + 1) * channels) << 24;
        }
        // Only a fraction below one may be added here. A full one would carry into the offset as a
        // single element, which with three channels is the next sample of the same pixel and not
        // the next pixel.
        return (static_cast<long>(n * channels) << 24) + (q - whole);
    }
    static std::uint64_t offset(long e) { return static_cast<std::uint64_t>(e >> 24); }
    static long weight(long e) { return e & kWeightMask; }
    // The same entry over the input row itself, channels elements before the padded one.
    static long unpadded(long e, std::uint32_t channels) {
        return e - (static_cast<long>(channels) << 24);
    }
};

template <>
struct Positions<double> {
    static KEL_ScaleWidthLIPosition entry(double p, std::uint32_t n, std::uint32_t channels) {
        return KEL_ScaleWidthLIPosition{std::uint64_t{n * channels}, p - n};
    }
    static std::uint64_t offset(const KEL_ScaleWidthLIPosition& e) { return e.offset; }
    static double weight(const KEL_ScaleWidthLIPosition& e) { return e.weight; }
    static KEL_ScaleWidthLIPosition unpadded(const KEL_ScaleWidthLIPosition& e,
                                             std::uint32_t channels) {
        // For a position before the first pixel the offset is 0 and this subtraction wraps. Such
        // entries lie below lead and are not used to address a row.
        return KEL_ScaleWidthLIPosition{e.offset - channels, e.weight};
    }
};

// count copies of the pixel at in.
template <unsigned CH, class T>
void repeat(const T* in, std::uint64_t count, std::uint64_t channels, T* out) {
    const std::uint64_t ch = CH != 0 ? CH : channels;
    for (std::uint64_t i = 0; i < count; ++i, out += ch) {
        for (std::uint64_t c = 0; c < ch; ++c) {
            out[c] = in[c];
        }
    }
}

// Every output sample from its two neighbours; CH 0 means the run-time count.
template <unsigned CH, bool Unsigned, class R, class T, class Position>
void interpolate(const T* row, const Position* positions, std::uint64_t count,
                 std::uint64_t channels, T* out) {
    using Table = Positions<R>;
    const std::uint64_t ch = CH != 0 ? CH : channels;
    constexpr auto one = KEL_ScaleRounding::one<R>();
    for (std::uint64_t i = 0; i < count; ++i, out += ch) {
        // The right neighbour is ch elements on. Between lead and trail the left one is at most
        // the last pixel but one, so both reads stay inside the row.
        const T* left = row + Table::offset(positions[i]);
        const auto w = Table::weight(positions[i]);
        for (std::uint64_t c = 0; c < ch; ++c) {
            // The two weights add up to one, so equal neighbours give back their own value.
            out[c] = static_cast<T>(
                KEL_ScaleRounding::blend<Unsigned>(left[c], one - w, left[c + ch], w));
        }
    }
}

}  // namespace

template <class T, class R>
bool KEL_ScaleWidthLIEngine<T, R>::accepts(const KEL_Header& header) const {
    return kel_raw_integer_sample_of<T>(header) && padded_row_indexable(2);
}

template <class T, class R>
bool KEL_ScaleWidthLIEngine<T, R>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                            KEL_DstBuffer* dst, unsigned long width) {
    // The base initiate() comes first: the checks and the table below need the widths and channel
    // count, which are not set here.
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ScaleWidthEngine::initiate(header, src, dst, width)) {
        return false;
    }
    if (!accepts(*header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    positions =
        kel_scale_table<Position>(manager(), dst_width, {initiate_name, __FILE__, __LINE__});
    if (positions == nullptr) {
        return false;
    }
    fill_positions();
    // The header's data type, not T, decides which rounding execute() uses.
    is_unsigned = header->data_type() == KEL_DataType::u_integer_id;
    return true;
}

template <class T, class R>
void KEL_ScaleWidthLIEngine<T, R>::fill_positions() {
    // Positions count from an imaginary copy of the first pixel placed before the row, so pixel 0
    // is at 1. From 2 to 4 pixels the ratio is 0.5 and the centres are 0.75, 1.25, 1.75 and 2.25.
    // The first falls in lead and the last in trail; the middle two blend pixels 0 and 1 with
    // right weights 0.25 and 0.75, so 40, 200 becomes 40, 80, 160, 200.
    const double ratio = static_cast<double>(src_width) / static_cast<double>(dst_width);
    // The centres stay below W + 0.5; an accumulated position may creep past it, never the
    // repeated last pixel.
    const double last = static_cast<double>(src_width) + 0.5;
    const auto ch = static_cast<std::uint32_t>(channels);
    const std::uint64_t last_pixel = src_width * ch;
    lead = 0;
    trail = dst_width;
    double p = ratio * 0.5 + 0.5;
    for (std::uint64_t i = 0; i < dst_width; ++i, p += ratio) {
        const double centre = p < last ? p : last;
        const Position padded = Positions<R>::entry(centre, static_cast<std::uint32_t>(centre), ch);
        // Both neighbours are the first or both the last pixel: the sample is that pixel.
        const std::uint64_t left = Positions<R>::offset(padded);
        // Positions do not decrease, so lead ends after the last such entry and trail starts at
        // the first of its kind. With one source pixel the two meet and nothing is interpolated.
        if (left == 0) {
            lead = i + 1;
        } else if (left == last_pixel && trail == dst_width) {
            trail = i;
        }
        positions[i] = Positions<R>::unpadded(padded, ch);
    }
}

template <class T, class R>
template <bool Unsigned>
bool KEL_ScaleWidthLIEngine<T, R>::execute_rounded() {
    return kel_scale_row(
        *src(), *dst(), dst_line_bytes, [this](const unsigned char* bytes, unsigned char* row) {
            const T* in = reinterpret_cast<const T*>(bytes);
            T* out = reinterpret_cast<T*>(row);
            const std::uint64_t ch = channels;
            std::uint64_t done = 0;
            if constexpr (Unsigned && std::is_same_v<T, unsigned char> &&
                          std::is_same_v<R, Fixed>) {
                // Returns how many output pixels it wrote; the scalar loop below carries on from
                // there. For the other sample types and arithmetics done stays 0.
                done = kel_scale_li_bytes_vector(in, src_width * ch, positions + lead, trail - lead,
                                                 ch, out + lead * ch);
            }
            kel_scale_by_channels(ch, [&](auto n) {
                repeat<n()>(in, lead, ch, out);
                interpolate<n(), Unsigned, R>(in, positions + lead + done, trail - lead - done, ch,
                                              out + (lead + done) * ch);
                repeat<n()>(in + (src_width - 1) * ch, dst_width - trail, ch, out + trail * ch);
            });
        });
}

template <class T, class R>
bool KEL_ScaleWidthLIEngine<T, R>::execute() {
    return is_unsigned ? execute_rounded<true>() : execute_rounded<false>();
}

template <class T, class R>
bool KEL_ScaleWidthLIEngine<T, R>::terminate() {
    // The pointer is cleared so that the table is not handed back twice.
    manager().deallocate(positions);
    positions = nullptr;
    return KEL_ScaleWidthEngine::terminate();
}

template class KEL_ScaleWidthLIEngine<unsigned char, Fixed>;
template class KEL_ScaleWidthLIEngine<char, Fixed>;
template class KEL_ScaleWidthLIEngine<unsigned short, Fixed>;
template class KEL_ScaleWidthLIEngine<short, Fixed>;
template class KEL_ScaleWidthLIEngine<unsigned char, double>;
template class KEL_ScaleWidthLIEngine<char, double>;
template class KEL_ScaleWidthLIEngine<unsigned short, double>;
template class KEL_ScaleWidthLIEngine<short, double>;

}  // namespace kel
