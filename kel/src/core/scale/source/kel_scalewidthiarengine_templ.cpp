/*
 * Averages equal blocks of adjacent pixels, channel by channel, to make rows narrower. initiate()
 * checks the format, derives the block width from the two row widths and stores a precomputed
 * divisor. execute() rebuilds that divisor for each row and picks a loop specialised by channel
 * count and block width. Signed and unsigned samples share one unsigned division, which rounds to
 * nearest with halves going up.
 */
#include "kel/src/core/scale/public/kel_scalewidthiarengine_templ.h"

#include <type_traits>

#include "kel/src/core/scale/source/kel_scaleblockdivisor.h"
#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scalerow.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleWidthIAREngine::initiate()";

// Lifts every signed block sum to a non-negative one by a whole number of blocks, so that one
// unsigned floor division serves both: a signed mean then rounds toward minus infinity.
constexpr std::uint64_t kSignedLift = 1u << 15;

using BlockDivisor = KEL_ScaleBlockDivisor;

// The d samples of one channel of one block, d = D or (D 0) the run-time width.
template <unsigned D, class A, class T>
A block_sum(const T* p, std::uint64_t step, std::uint64_t d) {
    // A block width known at compile time gives a loop of fixed length that the compiler can
    // unroll.
    if constexpr (D != 0) {
        A sum = 0;
        for (unsigned j = 0; j < D; ++j) {
            sum += static_cast<A>(p[j * step]);
        }
        return sum;
    } else {
        // Four independent sums avoid making each addition wait for the one before.
        A a = 0, b = 0, c = 0, e = 0;
        std::uint64_t j = 0;
        for (; j + 4 <= d; j += 4, p += 4 * step) {
            a += static_cast<A>(p[0]);
            b += static_cast<A>(p[step]);
            c += static_cast<A>(p[2 * step]);
            e += static_cast<A>(p[3 * step]);
        }
        // The zero to three samples left over when d is not a multiple of 4.
        for (; j < d; ++j, p += step) {
            a += static_cast<A>(*p);
        }
        return a + b + c + e;
    }
}

// Every output sample as its block's mean; CH and D 0 mean the run-time values.
template <unsigned CH, unsigned D, class A, class T>
void average(const T* in, std::uint64_t count, std::uint64_t channels, const BlockDivisor& div,
             T* out) {
    const std::uint64_t ch = CH != 0 ? CH : channels;
    const std::uint64_t d = D != 0 ? D : div.block_width;
    const std::uint64_t lift = std::is_signed_v<T> ? kSignedLift : 0;
    // Half a block makes the floor division round to nearest, and lift * d raises the smallest
    // possible signed sum, d * -32768, to zero. For the samples -1 and -2, d = 2 and the bias is 1
    // + 65536; (-3 + 65537) / 2 = 32767, and taking off the lift of 32768 leaves -1.
    const std::uint64_t bias = d / 2 + lift * d;
    // The input advances by whole blocks, so pixels beyond count * d at the end of a row are not
    // read.
    for (std::uint64_t x = 0; x < count; ++x, in += d * ch, out += ch) {
        for (std::uint64_t c = 0; c < ch; ++c) {
            const A sum = block_sum<D, A>(in + c, ch, d);
            // A negative sum wraps when converted to unsigned, and adding the bias wraps it back
            // to the true non-negative value. Subtracting the lift may wrap again for a negative
            // mean, and the cast to T keeps the low bits that represent it.
            out[c] = static_cast<T>(div.divide(static_cast<std::uint64_t>(sum) + bias) - lift);
        }
    }
}

template <unsigned CH, class A, class T>
void average_blocks(const T* in, std::uint64_t count, std::uint64_t channels,
                    const BlockDivisor& div, T* out) {
    // Small blocks spend most of their time on loop overhead, so 2, 3 and 4 get fixed loops. Every
    // other width, including 1 when the row width is unchanged, takes the run-time path.
    switch (div.block_width) {
        case 2:
            average<CH, 2, A>(in, count, channels, div, out);
            break;
        case 3:
            average<CH, 3, A>(in, count, channels, div, out);
            break;
        case 4:
            average<CH, 4, A>(in, count, channels, div, out);
            break;
        default:
            average<CH, 0, A>(in, count, channels, div, out);
            break;
    }
}

}  // namespace

template <class T, class A>
bool KEL_ScaleWidthIAREngine<T, A>::check_src_condition(const KEL_Header* header) const {
    return header->palette().is_empty() && header->encode_type() == KEL_EncodeType::raw() &&
           kel_integer_sample_of<T>(*header);
}

template <class T, class A>
bool KEL_ScaleWidthIAREngine<T, A>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                             KEL_DstBuffer* dst, unsigned long width) {
    // The base call also rejects a width of 0 and fills in src_width and dst_width, which the
    // division below depends on.
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ScaleWidthEngine::initiate(header, src, dst, width)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // A block must hold at least one input pixel.
    if (dst_width > src_width) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // At least 1 after the check above. The quotient is floored: 11 pixels to 2 gives 5 and leaves
    // one pixel unused.
    block_width = src_width / dst_width;
    set_divisor();
    return true;
}

// Splits the divisor into plain fields, from which execute() reassembles it. Both places have to
// follow the member order of KEL_ScaleBlockDivisor.
template <class T, class A>
void KEL_ScaleWidthIAREngine<T, A>::set_divisor() {
    const BlockDivisor div = BlockDivisor::of(block_width);
    shift = div.shift;
    multiplier = div.multiplier;
    multiplier_shift = div.multiplier_shift;
}

template <class T, class A>
bool KEL_ScaleWidthIAREngine<T, A>::execute() {
    const BlockDivisor div{block_width, shift, multiplier, multiplier_shift};
    return kel_scale_row(*src(), *dst(), dst_line_bytes,
                         [&](const unsigned char* in, unsigned char* out) {
                             // ch is a tag whose call is a constant expression, which lets the
                             // channel count serve as a template argument; 0 stands for a count
                             // known only at run time.
                             kel_scale_by_channels(channels, [&](auto ch) {
                                 average_blocks<ch(), A>(reinterpret_cast<const T*>(in), dst_width,
                                                         channels, div, reinterpret_cast<T*>(out));
                             });
                         });
}

// The member definitions live in this source file, so other files can link only against these four
// instantiations. Signed samples need a signed sum type for their negative values to add up
// correctly.
template class KEL_ScaleWidthIAREngine<unsigned char, unsigned long>;
template class KEL_ScaleWidthIAREngine<unsigned short, unsigned long>;
template class KEL_ScaleWidthIAREngine<char, long>;
template class KEL_ScaleWidthIAREngine<short, long>;

}  // namespace kel
