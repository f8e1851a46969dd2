/*
 * Turns rows of 8-bit or 16-bit samples into one-bit rows by thresholding each sample plus the
 * error carried to it, then sharing out what is left over the cells that K lists. Initiation
 * checks the version, runs the base checks, loads the weights and allocates the error rows. Each
 * process() call then handles one source row and rotates the error rows, so calls must follow
 * image order. terminate() releases the rows.
 */
#include "kel/src/core/errordiffusion/public/kel_errordiffusionkernelengine.h"

#include <cstring>
#include <limits>

#include "kel/src/core/errordiffusion/source/kel_errordiffusionstatus.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

// n * w / D to the nearest integer, halves away from zero.
template <int D>
inline std::int32_t share(std::int32_t magnitude, bool negative, std::int32_t w) {
    // Working on the magnitude keeps both signs symmetric: with D = 16 and w = 7, 100 gives (700 +
    // 8) / 16 = 44 and -100 gives -44.
    const std::int32_t s = (magnitude * w + D / 2) / D;
    return negative ? -s : s;
}

}  // namespace

template <class T, class K>
bool KEL_ErrorDiffusionKernelEngine<T, K>::allocate_rows() {
    // Up to this width, (width + 2 * margin) * 4 cannot wrap, so the byte count below is exact.
    constexpr std::uint64_t limit = std::numeric_limits<unsigned long>::max() / 4 - 2 * K::margin;
    // A width no row can hold asks for everything, which the manager refuses and records.
    const unsigned long bytes = width > limit ? std::numeric_limits<unsigned long>::max()
                                              : (width + 2 * K::margin) * sizeof(std::int32_t);
    // The margin at both ends lets cells left of the first pixel or right of the last be written
    // without bounds tests. If a later row fails, the earlier ones stay in rows_ until
    // terminate().
    for (int r = 0; r < K::rows; ++r) {
        rows_[r] = static_cast<std::int32_t*>(manager().callocate(bytes));
        if (rows_[r] == nullptr) {
            return false;
        }
    }
    return true;
}

template <class T, class K>
bool KEL_ErrorDiffusionKernelEngine<T, K>::initiate_built_in(
    const errordiffusion_status::BuiltIn& site, const KEL_Header* header, KEL_SrcBuffer* src,
    KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return site.site.refuse(manager(), KEL_ERROR_VERSION_MISMATCH, site.version);
    }
    if (!KEL_ErrorDiffusionEngine::initiate(header, src, dst)) {
        return false;
    }
    if constexpr (requires { K::weights[0]; }) {
        for (int c = 0; c < K::count; ++c) {
            weight_[c] = K::weights[c];
        }
    }
    return allocate_rows();
}

template <class T, class K>
bool KEL_ErrorDiffusionKernelEngine<T, K>::initiate_weighted(
    const errordiffusion_status::Weighted& site, const KEL_Header* header, KEL_SrcBuffer* src,
    KEL_DstBuffer* dst, const KEL_Vector<unsigned char>& caller_weights) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return site.site.refuse(manager(), KEL_ERROR_VERSION_MISMATCH, site.version);
    }
    if (!KEL_ErrorDiffusionEngine::initiate(header, src, dst, caller_weights)) {
        return false;
    }
    if constexpr (requires { K::taken; }) {
        // Tested before the copy, which reads K::taken entries; surplus weights are ignored.
        if (caller_weights.size() < K::taken) {
            return site.site.refuse(manager(), KEL_ERROR_INVALID_PARAM, site.few_weights);
        }
        unsigned int sum = 0;
        for (int k = 0; k < K::taken; ++k) {
            if (!weights.push_back(caller_weights[k])) {
                return false;
            }
            sum += caller_weights[k];
        }
        if (sum > 256) {
            return site.site.refuse(manager(), KEL_ERROR_INVALID_PARAM, site.sum);
        }
        // The first K::skipped weights count towards the sum but take no part in the diffusion.
        for (int c = 0; c < K::count; ++c) {
            weight_[c] = weights[K::skipped + c];
        }
    }
    return allocate_rows();
}

template <class T, class K>
bool KEL_ErrorDiffusionKernelEngine<T, K>::process(const unsigned char* src_row,
                                                   unsigned char* dst_row) {
    // Without error rows, as after terminate(), no row can be processed.
    if (rows_[0] == nullptr) {
        return false;
    }
    // 128 for 8-bit samples and 32768 for 16-bit ones.
    constexpr std::int32_t threshold = std::numeric_limits<T>::max() / 2 + 1;
    constexpr std::int32_t top = std::numeric_limits<T>::max();
    const unsigned long bytes = dst()->block_bytes();
    // The loop below only sets bits, so the row must start at zero.
    if (bytes > 0) {
        std::memset(dst_row, 0, bytes);
    }
    // Moved past the margin, so that index 0 is the first pixel and small negative indices stay
    // inside the allocation.
    std::int32_t* row[3] = {rows_[0] + K::margin, rows_[1] + K::margin,
                            K::rows == 3 ? rows_[2] + K::margin : nullptr};
    std::int32_t w[K::count];
    for (int c = 0; c < K::count; ++c) {
        w[c] = weight_[c];
    }
    const std::uint64_t pixels = width;
    for (std::uint64_t x = 0; x < pixels; ++x) {
        T sample;
        // Copying the bytes makes no demand on the alignment of src_row.
        std::memcpy(&sample, src_row + x * sizeof(T), sizeof(T));
        std::int32_t n = static_cast<std::int32_t>(sample) + row[0][x];
        // For 8 bits, a sample of 100 with 40 carried in gives 140: the bit is set and 140 - 255 =
        // -115 is passed on.
        if (n >= threshold) {
            // The leftmost pixel takes the highest bit: x = 10 sets 0x20 in byte 1.
            dst_row[x >> 3] |= static_cast<unsigned char>(0x80u >> (x & 7));
            n -= top;
        }
        const bool negative = n < 0;
        const std::int32_t magnitude = negative ? -n : n;
        std::int32_t given = 0;
        for (int c = 0; c < K::count; ++c) {
            const std::int32_t s = share<K::divisor>(magnitude, negative, w[c]);
            row[K::cells[c].dy][static_cast<std::int64_t>(x) + K::cells[c].dx] += s;
            given += s;
        }
        // Rounded shares need not add up to n; such kernels give the difference to one more cell,
        // so no error is lost.
        if constexpr (K::remainder) {
            row[K::rest.dy][static_cast<std::int64_t>(x) + K::rest.dx] += n - given;
        }
    }
    // The used row is cleared, margins included, and becomes the last one: rows 0, 1, 2 become 1,
    // 2, 0. Without the clearing, old error would leak into a later row.
    std::memset(rows_[0], 0, (pixels + 2 * K::margin) * sizeof(std::int32_t));
    std::int32_t* retired = rows_[0];
    for (int r = 0; r + 1 < K::rows; ++r) {
        rows_[r] = rows_[r + 1];
    }
    rows_[K::rows - 1] = retired;
    return true;
}

template <class T, class K>
bool KEL_ErrorDiffusionKernelEngine<T, K>::terminate() {
    for (std::int32_t*& r : rows_) {
        manager().deallocate(r);
        // A null pointer makes process() return false and keeps a second terminate() from
        // releasing the same block again.
        r = nullptr;
    }
    return KEL_ErrorDiffusionEngine::terminate();
}

#define KEL_ERRORDIFFUSION_INSTANTIATE(T, K) template class KEL_ErrorDiffusionKernelEngine<T, K>;
KEL_ERRORDIFFUSION_KERNELS(KEL_ERRORDIFFUSION_INSTANTIATE)
#undef KEL_ERRORDIFFUSION_INSTANTIATE

}  // namespace kel
