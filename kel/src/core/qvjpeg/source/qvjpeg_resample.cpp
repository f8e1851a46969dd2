// Chroma resampling in place on the MCU-row buffers: box-average reduction for the encoder,
// sample replication (and the reductions scaled decoding needs) for the decoder. Reductions
// write each output at or before what they read; enlargements work backwards from the end.
#include <emmintrin.h>

#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

void set_geometry(qvjpeg_window* w, std::uint64_t width, std::uint64_t lines,
                  std::uint64_t stride) {
    w->width = width;
    w->lines = lines;
    w->stride = stride;
}

qvjpeg_resample_func encoder_choice(int r, int s) {
    if (r == 1 && s == 1) return nullptr;
    if (r == 2 && s == 2) return _reduceXY;
    if (s == 1 && (r == 2 || r == 4)) return _reduceX;
    return nullptr;
}

qvjpeg_resample_func decoder_choice(int r, int s) {
    if (r == 1 && s == 1) return nullptr;
    if (r > 1 && s > 1) return _magnifyXY;
    return s == 1 ? _magnifyX : _magnifyY;
}

qvjpeg_resample_func scaled_decoder_choice(const qvjpeg_info* info, int c) {
    if (c == 0 || jpg_is_subsampling_444(info) || jpg_is_subsampling_420(info)) return nullptr;
    if (jpg_is_subsampling_411(info)) return info->scale_denom == 2 ? _magnifyX_reduceY : _reduceY;
    if (jpg_is_subsampling_422(info)) return _reduceY;
    return nullptr;
}

}  // namespace

void _initScale(qvjpeg_info* info, int encoder) {
    const std::uint32_t d = info->scale_denom ? info->scale_denom : 1;
    for (int c = 0; c < static_cast<int>(info->channels) && c < 4; ++c) {
        const int r = info->h_ratio[c], s = info->v_ratio[c];
        if (encoder) {
            info->resample_func[c] = encoder_choice(r, s);
            info->resample_size1[c] = info->mcu_width[c] * info->mcus_per_row;
            info->resample_size2[c] = info->mcu_height[c];
            continue;
        }
        info->resample_func[c] = d == 1 ? decoder_choice(r, s) : scaled_decoder_choice(info, c);
        if (info->raw_data) {
            info->resample_size1[c] = info->raw_data[c].stride / d;
            info->resample_size2[c] = info->raw_data[c].lines / d;
        }
    }
}

void _magnifyComponents(qvjpeg_info* info, qvjpeg_window* windows) {
    const std::uint32_t d = info->scale_denom ? info->scale_denom : 1;
    for (int c = 0; c < static_cast<int>(info->channels) && c < 4; ++c) {
        const qvjpeg_image_buffer& b = info->raw_data[c];
        const int f = d == 1 ? info->h_ratio[c] : info->h_magnify[c];
        const int v = d == 1 ? info->v_ratio[c] : info->v_reduce[c];
        windows[c].width = b.width / (d * (f ? f : 1));
        windows[c].ptr = b.start;
        if (info->component_index >= 0 && c != info->component_index) continue;
        if (info->resample_func[c]) {
            info->resample_func[c](&windows[c], &windows[c], f, v, info->resample_size1[c],
                                   info->resample_size2[c]);
        }
    }
}

// One output line of the h x h box mean; H is the factor fixed at compile time.
template <int H>
void reduce_box_line(const std::uint8_t* top, std::uint64_t stride, std::uint8_t* line,
                     std::uint64_t width, int h) {
    const int f = H ? H : h;
    for (std::uint64_t x = 0; x < width; ++x) {
        unsigned sum = 0;
        for (int j = 0; j < f; ++j) {
            const std::uint8_t* p = top + j * stride + x * f;
            for (int i = 0; i < f; ++i) sum += p[i];
        }
        line[x] = static_cast<std::uint8_t>(sum >> f);
    }
}

void _reduceXY(const qvjpeg_window* src, qvjpeg_window* dst, int h, int, std::uint64_t size1,
               std::uint64_t size2) {
    const std::uint64_t stride = src->stride;
    const std::uint8_t* in = src->ptr;
    std::uint8_t* out = dst->ptr;
    for (std::uint64_t y = 0; y < size2; ++y) {
        const std::uint8_t* top = in + y * h * stride;
        std::uint8_t* line = out + y * size1;
        if (h == 2) {
            reduce_box_line<2>(top, stride, line, size1, h);
        } else {
            reduce_box_line<0>(top, stride, line, size1, h);
        }
    }
    set_geometry(dst, size1, size2, size1);
}

// One output line of the mean of h neighbours; H is the factor fixed at compile time.
template <int H>
void reduce_pairs_line(const std::uint8_t* s, std::uint8_t* line, std::uint64_t width, int h) {
    const int f = H ? H : h;
    const int shift = f / 2;
    for (std::uint64_t x = 0; x < width; ++x) {
        unsigned sum = 0;
        for (int i = 0; i < f; ++i) sum += s[x * f + i];
        line[x] = static_cast<std::uint8_t>(sum >> shift);
    }
}

void _reduceX(const qvjpeg_window* src, qvjpeg_window* dst, int h, int, std::uint64_t size1,
              std::uint64_t) {
    const std::uint64_t lines = src->lines, stride = src->stride;
    const std::uint8_t* in = src->ptr;
    std::uint8_t* out = dst->ptr;
    for (std::uint64_t y = 0; y < lines; ++y) {
        const std::uint8_t* s = in + y * stride;
        std::uint8_t* line = out + y * size1;
        if (h == 2) {
            reduce_pairs_line<2>(s, line, size1, h);
        } else if (h == 4) {
            reduce_pairs_line<4>(s, line, size1, h);
        } else {
            reduce_pairs_line<0>(s, line, size1, h);
        }
    }
    set_geometry(dst, size1, lines, size1);
}

// (a + b) >> 1 of two lines into `line`, which is the first of them or lies before both.
void mean_of_two_lines(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* line,
                       std::uint64_t width) {
    std::uint64_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        // a + b = 2 (a & b) + (a ^ b), without leaving eight bits.
        const __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(p, q), 1),
                                           _mm_set1_epi8(0x7F));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x),
                         _mm_add_epi8(_mm_and_si128(p, q), half));
    }
    for (; x < width; ++x) line[x] = static_cast<std::uint8_t>((a[x] + b[x]) >> 1);
}

void _reduceY(const qvjpeg_window* src, qvjpeg_window* dst, int, int v, std::uint64_t,
              std::uint64_t size2) {
    const std::uint64_t width = src->width, stride = src->stride;
    const std::uint8_t* in = src->ptr;
    std::uint8_t* out = dst->ptr;
    const int shift = v / 2;
    for (std::uint64_t y = 0; y < size2; ++y) {
        const std::uint8_t* top = in + y * v * stride;
        std::uint8_t* line = out + y * stride;
        if (v == 2) {
            mean_of_two_lines(top, top + stride, line, width);
            continue;
        }
        for (std::uint64_t x = 0; x < width; ++x) {
            unsigned sum = 0;
            for (int j = 0; j < v; ++j) sum += top[j * stride + x];
            line[x] = static_cast<std::uint8_t>(sum >> shift);
        }
    }
    set_geometry(dst, width, size2, stride);
}

// The last samples of s[0, n), sixteen at a time, each written twice into line (which starts at
// or after s); returns how many samples are left at the front.
std::uint64_t double_samples_from_end(const std::uint8_t* s, std::uint8_t* line, std::uint64_t n) {
    for (; n >= 16; n -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
        auto* out = reinterpret_cast<__m128i*>(line + 2 * (n - 16));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(v, v));
        _mm_storeu_si128(out, _mm_unpacklo_epi8(v, v));
    }
    return n;
}

// One line of `_magnifyX`, from its end so that it can run in place; H is the factor fixed at
// compile time (0: the runtime factor h).
template <int H>
void magnify_line(const std::uint8_t* s, std::uint8_t* line, std::uint64_t size1, int h) {
    const std::uint64_t f = H ? H : static_cast<std::uint64_t>(h);
    std::uint64_t x = size1;
    if (H == 0) {
        while (x-- > 0) line[x] = s[x / f];
        return;
    }
    while (x % f != 0) {
        --x;
        line[x] = s[x / f];
    }
    std::uint64_t groups = x / f;
    if (H == 2) groups = double_samples_from_end(s, line, groups);
    // One source read per group; each write lands at or after the samples still to be read.
    for (std::uint64_t i = groups; i-- > 0;) {
        const std::uint8_t v = s[i];
        for (std::uint64_t k = f; k-- > 0;) line[i * f + k] = v;
    }
}

void _magnifyX(const qvjpeg_window* src, qvjpeg_window* dst, int h, int, std::uint64_t size1,
               std::uint64_t) {
    const std::uint64_t lines = src->lines, stride = src->stride;
    const std::uint8_t* in = src->ptr;
    std::uint8_t* out = dst->ptr;
    for (std::uint64_t y = lines; y-- > 0;) {
        const std::uint8_t* s = in + y * stride;
        std::uint8_t* line = out + y * size1;
        if (h == 2) {
            magnify_line<2>(s, line, size1, h);
        } else if (h == 4) {
            magnify_line<4>(s, line, size1, h);
        } else {
            magnify_line<0>(s, line, size1, h);
        }
    }
    set_geometry(dst, size1, lines, size1);
}

void _magnifyY(const qvjpeg_window* src, qvjpeg_window* dst, int, int v, std::uint64_t,
               std::uint64_t size2) {
    const std::uint64_t width = src->width, stride = src->stride;
    std::uint8_t* base = dst->ptr;
    for (std::uint64_t y = size2; y-- > 0;) {
        const std::uint64_t from = y / v;
        if (from != y) std::memcpy(base + y * stride, src->ptr + from * stride, width);
    }
    set_geometry(dst, width, size2, stride);
}

void _magnifyXY(const qvjpeg_window* src, qvjpeg_window* dst, int h, int v, std::uint64_t size1,
                std::uint64_t size2) {
    _magnifyX(src, dst, h, v, size1, size2);
    _magnifyY(dst, dst, h, v, size1, size2);
}

void _magnifyX_reduceY(const qvjpeg_window* src, qvjpeg_window* dst, int h, int v,
                       std::uint64_t size1, std::uint64_t size2) {
    _reduceY(src, dst, h, v, size1, size2);
    _magnifyX(dst, dst, h, v, size1, size2);
}

}  // namespace qvjpeg
