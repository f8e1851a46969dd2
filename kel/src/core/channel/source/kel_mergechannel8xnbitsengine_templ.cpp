/*
 * Weaves the rows of several inputs into one output row, so that a pixel holds input 0's channels
 * first, then input 1's, and so on. initiate() runs the base checks, then tests the sample size
 * and allocates rows_, the table of row pointers. execute() lends that table to merge_row together
 * with interleave(), which picks a loop by sample size and number of inputs, and terminate() gives
 * the table back. execute() therefore has to run between a successful initiate() and terminate().
 */
#include "kel/src/core/channel/public/kel_mergechannel8xnbitsengine_templ.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kel/src/core/channel/source/kel_channelbits.h"
#include "kel/src/core/channel/source/kel_interleavebytes.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

// N one-channel planes: one sample of each in turn. Indexed from fixed bases so that the
// compiler can vectorise the interleave (a moving output pointer defeats it).
template <class U, unsigned N>
void interleave_planes(const unsigned char* const* rows, unsigned char* __restrict__ out,
                       std::uint64_t width) {
    const unsigned char* in[N];
    for (unsigned j = 0; j < N; ++j) {
        in[j] = rows[j];
    }
    // Sample x of plane j goes to slot x * N + j: with two planes of 2-byte samples, x = 1 and j =
    // 1 land at byte (1 * 2 + 1) * 2 = 6.
    for (std::uint64_t x = 0; x < width; ++x) {
        for (unsigned j = 0; j < N; ++j) {
            channel::store<U>(out + (x * N + j) * sizeof(U),
                              channel::load<U>(in[j] + x * sizeof(U)));
        }
    }
}

// Three byte planes: the common RGB case, by byte shuffles where the CPU has SSSE3 (16 pixels
// a step; 32 with AVX2 or AVX-512 VBMI), else where SSE2 is there: each pixel pair is widened
// to 8 bytes (R G B 0 R G B 0), packed to 6 and stored with an 8-byte write that the next one
// overlaps; the loop stops while the last write still ends inside the row.
void interleave_3_bytes(const unsigned char* const* rows, unsigned char* out, std::uint64_t width) {
    const unsigned char* r = rows[0];
    const unsigned char* g = rows[1];
    const unsigned char* b = rows[2];
    // x is the first pixel still to be done; the loops below carry on from it and never start
    // again at 0.
    std::uint64_t x = channel::interleave_3_bytes_vector(r, g, b, out, width);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // low keeps bytes 0 to 2 of each 8-byte half, the first pixel; high keeps bytes 3 to 5, where
    // the second pixel lands once the shift by 8 has closed the gap left by the zero byte.
    const __m128i low = _mm_set1_epi64x(0xFFFFFF);
    const __m128i high = _mm_set1_epi64x(0xFFFFFF000000LL);
    // Sixteen pixels fill 48 bytes, but the last 8-byte store starts at byte 42 and ends at 50. A
    // width of 16 thus goes wholly to the scalar loop (50 > 48), while 17 allows one step (50 <=
    // 51) and leaves one pixel.
    for (; x + 16 <= width && (x + 16) * 3 + 2 <= width * 3; x += 16) {
        const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
        const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i rg[2] = {_mm_unpacklo_epi8(vr, vg), _mm_unpackhi_epi8(vr, vg)};
        const __m128i b0[2] = {_mm_unpacklo_epi8(vb, zero), _mm_unpackhi_epi8(vb, zero)};
        unsigned char* o = out + x * 3;
        for (int half = 0; half < 2; ++half) {
            const __m128i quads[2] = {_mm_unpacklo_epi16(rg[half], b0[half]),
                                      _mm_unpackhi_epi16(rg[half], b0[half])};
            for (const __m128i q : quads) {
                const __m128i pairs =
                    _mm_or_si128(_mm_and_si128(q, low), _mm_and_si128(_mm_srli_epi64(q, 8), high));
                // Each store writes 6 useful bytes and 2 zero bytes. The next store, or the scalar
                // loop after the last step, overwrites the zeros, so the stores must stay in
                // rising order.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o), pairs);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 6), _mm_srli_si128(pairs, 8));
                o += 12;
            }
        }
    }
#endif
    for (; x < width; ++x) {
        out[3 * x] = r[x];
        out[3 * x + 1] = g[x];
        out[3 * x + 2] = b[x];
    }
}

// Any inputs: input j's channels of a pixel land, as one run, after those of the inputs
// before it.
template <class U>
void interleave_runs(const unsigned char* const* rows, const KEL_NBuffersInputEngine& inputs,
                     unsigned char* out, std::uint64_t width, std::size_t pixel_bytes) {
    // Inputs of 3 and 1 channels with 2-byte samples give runs of 6 and 2 bytes at offsets 0 and 6
    // in a pixel of 8 bytes.
    std::size_t offset = 0;
    for (unsigned int j = 0; j < inputs.src_size(); ++j) {
        const std::size_t run = std::size_t{inputs.src_hdr(j)->channels} * sizeof(U);
        const unsigned char* in = rows[j];
        unsigned char* to = out + offset;
        for (std::uint64_t x = 0; x < width; ++x, in += run, to += pixel_bytes) {
            std::memcpy(to, in, run);
        }
        offset += run;
    }
}

}  // namespace

// Looking at input 0 is enough in initiate(), because the base has already refused inputs whose
// bits differ. Only the size is compared, so 32-bit samples pass for int, unsigned int and float
// alike.
template <class T>
bool KEL_MergeChannel8xNbitsEngine<T>::check_src_condition() const {
    return src_hdr(0)->bits == sizeof(T) * 8;
}

template <class T>
bool KEL_MergeChannel8xNbitsEngine<T>::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                                const KEL_Vector<KEL_SrcBuffer*>& srcs,
                                                KEL_DstBuffer* dst, const KEL_ColorType* color) {
    if (!KEL_MergeChannelEngine::initiate(headers, srcs, dst, color)) {
        return false;
    }
    if (!check_src_condition()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_MergeChannel8xNbitsEngine::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    // One pointer per input; the table holds no pixels, and it belongs to this engine until
    // terminate().
    rows_ = static_cast<const unsigned char**>(
        manager().allocate(sizeof(const unsigned char*) * src_size()));
    return rows_ != nullptr;
}

template <class T>
bool KEL_MergeChannel8xNbitsEngine<T>::terminate() {
    manager().deallocate(static_cast<void*>(rows_));
    // Cleared so that the freed table can't be used or handed back a second time.
    rows_ = nullptr;
    return KEL_MergeChannelEngine::terminate();
}

template <class T>
bool KEL_MergeChannel8xNbitsEngine<T>::execute() {
    return merge_row(rows_, false, [this](const unsigned char* const* rows, unsigned char* out) {
        interleave(rows, out);
    });
}

template <class T>
void KEL_MergeChannel8xNbitsEngine<T>::interleave(const unsigned char* const* rows,
                                                  unsigned char* out) const {
    using U = channel::Unit<T>;
    // With at least one channel in every input, a channel total equal to the number of inputs
    // means one channel each, which the plane loops rely on.
    if (header()->channels == src_size()) {
        if constexpr (sizeof(U) == 1) {
            if (src_size() == 3) {
                return interleave_3_bytes(rows, out, width_);
            }
        }
        switch (src_size()) {
            case 2:
                return interleave_planes<U, 2>(rows, out, width_);
            case 3:
                return interleave_planes<U, 3>(rows, out, width_);
            case 4:
                return interleave_planes<U, 4>(rows, out, width_);
            case 6:
                return interleave_planes<U, 6>(rows, out, width_);
            // Other counts, such as five planes, fall through to the general loop, where each run
            // is then a single sample.
            default:
                break;
        }
    }
    interleave_runs<U>(rows, *this, out, width_, std::size_t{header()->channels} * sizeof(U));
}

// The member bodies live in this source file, so a sample type can be linked from elsewhere only
// if it is instantiated here.
template class KEL_MergeChannel8xNbitsEngine<unsigned char>;
template class KEL_MergeChannel8xNbitsEngine<char>;
template class KEL_MergeChannel8xNbitsEngine<unsigned short>;
template class KEL_MergeChannel8xNbitsEngine<short>;
template class KEL_MergeChannel8xNbitsEngine<unsigned int>;
template class KEL_MergeChannel8xNbitsEngine<int>;
template class KEL_MergeChannel8xNbitsEngine<float>;
template class KEL_MergeChannel8xNbitsEngine<double>;

}  // namespace kel
