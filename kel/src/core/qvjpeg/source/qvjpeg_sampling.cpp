// Sampling queries of a frame and the choice of inverse DCT per component for scaled decoding.
#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace {

// sampling_factors holds H of components 0..3, then V of components 0..3.
bool chroma_is_1x1(const qvjpeg_info* info) {
    const std::uint8_t* f = info->sampling_factors;
    // Component 1 keeps its factors in f[1] and f[5], component 2 in f[2] and f[6]. A frame
    // without exactly three channels fails here, so each of the four subsampling queries answers 0
    // for it.
    return info->channels == 3 && f[1] == 1 && f[5] == 1 && f[2] == 1 && f[6] == 1;
}

bool first_is(const qvjpeg_info* info, int h, int v) {
    return info->sampling_factors[0] == h && info->sampling_factors[4] == v;
}

int subsampling_is(const qvjpeg_info* info, int h, int v) {
    return chroma_is_1x1(info) && first_is(info, h, v) ? 1 : 0;
}

struct IdctChoice {
    qvjpeg_block_func func;
    std::int32_t reduction;
};

IdctChoice idct_for(int reduction) {
    switch (reduction) {
        case 2:
            return {qvjpeg::_idct_4x4, 2};
        case 4:
            return {qvjpeg::_idct_2x2, 4};
        case 8:
            return {qvjpeg::_idct_1x1, 8};
        default:
            // Anything but 2, 4 or 8 gets the full 8x8 transform, which is how a reduction of 1 is
            // served.
            return {qvjpeg::_idct, 1};
    }
}

// Reduction of the chroma components of a chroma-1x1 frame, or 0 when they share the first
// component's reduction.
int chroma_reduction(const qvjpeg_info* info, int denom) {
    if (!chroma_is_1x1(info) || denom == 1) return 0;
    const bool wide = first_is(info, 2, 1) || first_is(info, 2, 2);
    const bool widest = first_is(info, 4, 1);
    if (!wide && !widest) return 0;
    if (denom == 2) return 1;
    // Chroma is reduced less than the first component to make up for its fewer blocks. With 2x2 at
    // denom 4, two blocks of 2x2 values span 4 samples, and one chroma block reduced by 2 also
    // spans 4. With 4x1, four blocks span 8, so chroma stays at 8x8.
    if (denom == 4) return wide ? 2 : 1;
    return wide ? 4 : 2;
}

void set_chroma_resampling(qvjpeg_info* info, int denom) {
    for (int c = 0; c < 4; ++c) info->h_magnify[c] = info->v_reduce[c] = 1;
    if (!chroma_is_1x1(info)) return;
    std::uint8_t magnify = 1, reduce = 1;
    if (first_is(info, 2, 1)) {
        reduce = 2;
    } else if (first_is(info, 4, 1)) {
        magnify = denom == 2 ? 2 : 1;
        // Chroma blocks stay square while 4x1 luma is flat. At denom 2 luma covers 16x4 and chroma
        // 8x8, so chroma is doubled across and halved down; at denom 4 luma covers 8x2, so 8
        // chroma lines become 2.
        reduce = denom == 2 ? 2 : 4;
    }
    info->h_magnify[1] = info->h_magnify[2] = magnify;
    info->v_reduce[1] = info->v_reduce[2] = reduce;
}

}  // namespace

int qvjpeg_max_ratio(const qvjpeg_info* info, const std::uint8_t* ratios) {
    // Starting at 1 keeps the result usable as a divisor even when the ratios are zero.
    int largest = 1;
    const int n = static_cast<int>(info->channels < 4 ? info->channels : 4);
    for (int i = 0; i < n; ++i) {
        if (ratios[i] > largest) largest = ratios[i];
    }
    return largest;
}

int jpg_is_subsampling_444(const qvjpeg_info* info) { return subsampling_is(info, 1, 1); }
int jpg_is_subsampling_422(const qvjpeg_info* info) { return subsampling_is(info, 2, 1); }
int jpg_is_subsampling_420(const qvjpeg_info* info) { return subsampling_is(info, 2, 2); }
int jpg_is_subsampling_411(const qvjpeg_info* info) { return subsampling_is(info, 4, 1); }

namespace qvjpeg {

int _initIdct(qvjpeg_info* info) {
    const int denom = static_cast<int>(info->scale_denom);
    // Refused before any field of the context is written.
    if (denom != 1 && denom != 2 && denom != 4 && denom != 8) return kInvalid;
    const IdctChoice first = idct_for(denom);
    const int chroma = chroma_reduction(info, denom);
    // Only 0 means sharing; a chroma reduction of 1 is a real choice and picks the full transform.
    const IdctChoice other = chroma ? idct_for(chroma) : first;
    for (int c = 0; c < 4; ++c) {
        const IdctChoice& choice = c == 0 ? first : other;
        info->idct_func[c] = choice.func;
        info->idct_reduction[c] = choice.reduction;
    }
    if (denom > 1) set_chroma_resampling(info, denom);
    return kOk;
}

}  // namespace qvjpeg
