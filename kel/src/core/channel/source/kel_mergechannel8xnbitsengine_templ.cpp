#include "kel/src/core/channel/public/kel_mergechannel8xnbitsengine_templ.h"

#include <cstring>

#include "kel/src/core/channel/source/kel_channelbits.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

// N one-channel planes: one sample of each in turn.
template <class U, unsigned N>
void interleave_planes(const unsigned char* const* rows, unsigned char* out, std::uint64_t width) {
    const unsigned char* in[N];
    for (unsigned j = 0; j < N; ++j) {
        in[j] = rows[j];
    }
    for (std::uint64_t x = 0; x < width; ++x, out += N * sizeof(U)) {
        for (unsigned j = 0; j < N; ++j) {
            channel::store<U>(out + j * sizeof(U), channel::load<U>(in[j] + x * sizeof(U)));
        }
    }
}

// Any inputs: input j's channels of a pixel land, as one run, after those of the inputs
// before it.
template <class U>
void interleave_runs(const unsigned char* const* rows, const KEL_NBuffersInputEngine& inputs,
                     unsigned char* out, std::uint64_t width, std::size_t pixel_bytes) {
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
    rows_ = static_cast<const unsigned char**>(
        manager().allocate(sizeof(const unsigned char*) * src_size()));
    return rows_ != nullptr;
}

template <class T>
bool KEL_MergeChannel8xNbitsEngine<T>::terminate() {
    manager().deallocate(static_cast<void*>(rows_));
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
    if (header()->channels == src_size()) {
        switch (src_size()) {
            case 2:
                return interleave_planes<U, 2>(rows, out, width_);
            case 3:
                return interleave_planes<U, 3>(rows, out, width_);
            case 4:
                return interleave_planes<U, 4>(rows, out, width_);
            case 6:
                return interleave_planes<U, 6>(rows, out, width_);
            default:
                break;
        }
    }
    interleave_runs<U>(rows, *this, out, width_, std::size_t{header()->channels} * sizeof(U));
}

template class KEL_MergeChannel8xNbitsEngine<unsigned char>;
template class KEL_MergeChannel8xNbitsEngine<char>;
template class KEL_MergeChannel8xNbitsEngine<unsigned short>;
template class KEL_MergeChannel8xNbitsEngine<short>;
template class KEL_MergeChannel8xNbitsEngine<unsigned int>;
template class KEL_MergeChannel8xNbitsEngine<int>;
template class KEL_MergeChannel8xNbitsEngine<float>;
template class KEL_MergeChannel8xNbitsEngine<double>;

}  // namespace kel
